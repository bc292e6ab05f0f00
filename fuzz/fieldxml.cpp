// The field XML form read back into templates of every kind, as stored plug-in and account
// fields are.
#include "veskfuzz.h"

#include "veskfield.h"
#include "veskxmlnode.h"

#include <QDate>

namespace {
QList<VeskField> templates()
{
    return {VeskField::comboBox("C", "combo", {"a", "b", "c"}, {"A", "B", "C"}, "a"),
            VeskField::checkBox("K", "check", false),
            VeskField::radioButton("R", "radio", true),
            VeskField::lineEdit("L", "line", "", 10),
            VeskField::dirEdit("D", "dir", "/"),
            VeskField::fileEdit("F", "file", "/"),
            VeskField::soundEdit("S", "sound", "/"),
            VeskField::passwordEdit("P", "password", "", 20),
            VeskField::textEdit("T", "text", ""),
            VeskField::spinBox("N", "spin", 100, 0, 1),
            VeskField::doubleSpinBox("X", "double", 10.0, 0.0, 1.0),
            VeskField::label("Label", "label"),
            VeskField::image("image", "old"),
            VeskField::date("Day", "date", QDate(2000, 1, 1))};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static const QList<VeskField> fields = templates();
    VeskXmlNode node;
    node.setContent(vesk_fuzzBytes(data, size));
    const QList<VeskField> read = VeskField::fromXml(fields, node);
    // What was read writes out again.
    VeskField::toXml(read).toByteArray(-1);
    return 0;
}
