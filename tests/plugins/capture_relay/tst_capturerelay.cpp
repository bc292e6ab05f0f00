/*
 * Tests the screen-sender plug-in through CaptureRelayWorld. init builds a fresh world and loads
 * the library; cleanup deletes any open editors, then the world. Most tests put a picture on the
 * clipboard and choose Send / Image from clipboard in a contact's menu, which opens one editor.
 * They then choose its entries and read what the picsend recorder got, or which dialogs the
 * scripted modals saw. Other tests cover the plug-in's identity, prefs and forms, its menus and
 * chat-window buttons, save dialogs, capture on an offscreen desktop, and unloading with editors
 * open.
 */
#include "vesktest.h"

#include "capturerelayworld.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskcataloguewatch.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskeditorgui.h"
#include "veskplugin.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesktestaccounts.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString ann = QStringLiteral("ann@host");
const QString bob = QStringLiteral("bob@host");
// Test data; no static initialiser reads it.
const QStringList fourEntries = {"Screen region", "Screenshot", "Window screen", "Image from clipboard"};  // clazy:exclude=non-pod-global-static

// Blue, with a yellow diagonal that wraps every height rows. For 64×48, x=50 is lit at y=2. The
// pattern keeps pixel comparisons from passing on a plain fill.
QImage picture(const QSize &size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    for (int x = 0; x < size.width(); ++x)
        image.setPixelColor(x, x % size.height(), Qt::yellow);
    return image;
}

} // namespace

class TestCaptureRelay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void menus();
    void chatWindowButtons();
    void sendFromRoster();
    void sendFromChatWindow();
    void propertiesChooseFormat();
    void failedSaveSendsNothing();
    void saveToFileAndClipboard();
    void saveAddsTheChosenTypesExtension_data();
    void saveAddsTheChosenTypesExtension();
    void saveDialogNamesFormatsInPolish();
    void captureUnavailableOffscreen_data();
    void captureUnavailableOffscreen();
    void emptyClipboard();
    void unloadClosesEditors();

private:
    // The clipboard's picture through the contact's menu: the editor it opened.
    VeskEditorGui *editFromMenu(const VeskBuddy &buddy, const QImage &image = picture());
    // Chooses "Send to contact" in the only editor and waits until the service ran `calls` times.
    void sendAndWait(VeskEditorGui *editor, int calls);

    // Rebuilt for every test by init and dropped by cleanup.
    std::unique_ptr<CaptureRelayWorld> m;
};

void TestCaptureRelay::init()
{
    m = std::make_unique<CaptureRelayWorld>();
    // A failed load stops the test before it starts.
    QVERIFY(m->library->load());
}

void TestCaptureRelay::cleanup()
{
    // Editors are deleted before the world, so none outlives the plug-in and GUI it uses.
    for (VeskEditorGui *editor : vesk_constRange(CaptureRelayWorld::editors()))
        delete editor;
    m.reset();
}

VeskEditorGui *TestCaptureRelay::editFromMenu(const VeskBuddy &buddy, const QImage &image)
{
    // Null unless exactly one editor is open afterwards, so tests delete the previous editor
    // before calling this again.
    QGuiApplication::clipboard()->setImage(image);
    m->menu(buddy, {QStringLiteral("Send"), QStringLiteral("Image from clipboard")});
    const QList<VeskEditorGui *> editors = CaptureRelayWorld::editors();
    return editors.size() == 1 ? editors.first() : nullptr;
}

void TestCaptureRelay::sendAndWait(VeskEditorGui *editor, int calls)
{
    QVERIFY(editor);
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Send to contact")));
    QTRY_COMPARE(m->sent.size(), calls);
}

void TestCaptureRelay::identity()
{
    VeskPlugin *plugin = m->plugin();
    QCOMPARE(plugin->name(), QStringLiteral("CaptureRelay"));
    QCOMPARE(plugin->getPluginId(), QStringLiteral("VeskPluginLoader.CaptureRelay"));
    QCOMPARE(plugin->friendlyName(), QStringLiteral("Screen sender"));
    // The version value is compared as a number.
    QCOMPARE(plugin->version(), 0x10000);
    QCOMPARE(plugin->getSearchPhrases(), QStringList {"screen capture"});
    // Icon indexes 0, 1 and 2 are the 16, 32 and 64 pixel sizes.
    QCOMPARE(QImage(plugin->icon(0)).size(), QSize(16, 16));
    QCOMPARE(QImage(plugin->icon(1)).size(), QSize(32, 32));
    QCOMPARE(QImage(plugin->icon(2)).size(), QSize(64, 64));
    for (const char *picture : {":/res/bg_norm.bmp", ":/res/bg_empty.bmp", ":/res/cursor.png"})
        QVERIFY2(!QImage(QString::fromLatin1(picture)).isNull(), picture);
    // Each form must build from its name; the name is printed when it does not.
    for (const char *form : {"CaptureRelay_Delay", "CaptureRelay_Properties", "CaptureRelay_Upload"}) {
        std::unique_ptr<QWidget> built(VeskUILoader::getInstance()->loadUI(QString::fromLatin1(form)));
        QVERIFY2(built, form);
    }

    QStringList fields;
    // Each pref is listed as "id/group".
    for (const VeskField &field : vesk_constRange(plugin->getPluginPrefs()))
        fields << field.getId() + QLatin1Char('/') + field.getGroup();
    QCOMPARE(fields,
             QStringList({"format/Format", "quality/Format", "default_editor/Image editor",
                          "custom_editor/Image editor", "editor_command/Image editor", "login/Image gallery",
                          "password/Image gallery", "private/Image gallery"}));
    QCOMPARE(plugin->getPluginPref(QStringLiteral("format")).getSelectedId(), QStringLiteral("jpg"));
    QCOMPARE(plugin->getPluginPref(QStringLiteral("quality")).getIntValue(), 80);
    QCOMPARE(plugin->getPluginPref(QStringLiteral("password")).getType(), VeskField::PasswordEdit);
    QVERIFY(plugin->getPluginPref(QStringLiteral("private")).isChecked());

    // The form's two controls move together.
    std::unique_ptr<QWidget> delay(VeskUILoader::getInstance()->loadUI(QStringLiteral("CaptureRelay_Delay")));
    // The delay form's spin box and slider are linked both ways, with a maximum of 10.
    auto *spin = delay->findChild<QSpinBox *>(QStringLiteral("CaptureRelay_Delay_SpinBox"));
    auto *slider = delay->findChild<QAbstractSlider *>(QStringLiteral("CaptureRelay_Delay_Slider"));
    QVERIFY(spin && slider);
    QCOMPARE(spin->maximum(), 10);
    spin->setValue(7);
    QCOMPARE(slider->value(), 7);
    slider->setValue(3);
    QCOMPARE(spin->value(), 3);
}

void TestCaptureRelay::menus()
{
    // ann is a plain contact; bob and cy share the meta string "M" and form the only meta contact;
    // eve is a temporary contact.
    const VeskBuddyContact contact = m->addContact(ann);
    m->addContact(bob, QStringLiteral("M"));
    m->addContact(QStringLiteral("cy@host"), QStringLiteral("M"));
    const VeskBuddyMeta meta = VeskRoster::getInstance()->getMetas().value(0);
    QVERIFY(meta.isValid());
    const VeskBuddyTemporary temporary = VeskRoster::getInstance()->addTemporaryContact(
        m->me, QStringLiteral("eve@host"),
        m->world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()));

    for (const VeskBuddy &buddy : {VeskBuddy(contact), VeskBuddy(meta)}) {
        const QStringList entries = m->menu(buddy);
        // The last four Send entries are exactly fourEntries. Screenshot appears once, so a meta
        // contact does not get a second set.
        QCOMPARE(entries.mid(entries.size() - 4), fourEntries);
        QCOMPARE(entries.count(QStringLiteral("Screenshot")), 1);
    }
    // A temporary contact gets none of the four.
    for (const QString &entry : vesk_constRange(m->menu(temporary)))
        QVERIFY2(!fourEntries.contains(entry), qPrintable(entry));
}

void TestCaptureRelay::chatWindowButtons()
{
    VeskChatManager *chats = VeskChatManager::getInstance();
    // Two windows open while the plug-in is unloaded and one after it is loaded again. All three
    // must show each button exactly once.
    m->library->unload();
    VeskChatWindow *first = chats->createChatWindow(m->addContact(ann));
    VeskChatWindow *second = chats->createChatWindow(m->addContact(bob));
    QVERIFY(first && second);
    QVERIFY(m->library->load());
    VeskChatWindow *third = chats->createChatWindow(m->addContact(QStringLiteral("cy@host")));
    QVERIFY(third);
    for (VeskChatWindow *window : {first, second, third}) {
        const QStringList entries = CaptureRelayWorld::sendEntries(window);
        for (const char *label : {"region", "screen", "window", "clipboard"})
            QCOMPARE(entries.count(QString::fromLatin1(label)), 1);
    }
}

void TestCaptureRelay::sendFromRoster()
{
    const VeskBuddyContact contact = m->addContact(ann);
    // The default format is jpg, so the file ends in ".jpg", starts with "image" and decodes as
    // "jpeg" at 80×60.
    const QImage image = picture(QSize(80, 60));
    sendAndWait(editFromMenu(contact, image), 1);
    QCOMPARE(m->sent.at(0).buddyId, ann);
    QVERIFY2(m->sent.at(0).path.endsWith(QLatin1String(".jpg")), qPrintable(m->sent.at(0).path));
    QCOMPARE(QFileInfo(m->sent.at(0).path).fileName().left(5), QStringLiteral("image"));
    QCOMPARE(m->sent.at(0).format, QByteArray("jpeg"));
    QCOMPARE(m->sent.at(0).picture.size(), image.size());
    // The folder is the plug-in's own.
    const QFile::Permissions folderMode = QFileInfo(QFileInfo(m->sent.at(0).path).path()).permissions();
    QCOMPARE(folderMode & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(folderMode
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther),
             QFile::Permissions());
    // Without a chat window the contact gets one.
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(contact));

    // A meta contact's picture goes to its current contact.
    m->addContact(bob, QStringLiteral("M"));
    m->addContact(QStringLiteral("cy@host"), QStringLiteral("M"));
    const VeskBuddyMeta meta = VeskRoster::getInstance()->getMetas().value(0);
    QVERIFY(meta.isValid());
    // Deletes the first editor so editFromMenu finds exactly one again.
    delete CaptureRelayWorld::editors().value(0);
    sendAndWait(editFromMenu(meta), 2);
    // The picture goes to whichever contact the meta reports as current, bob or cy.
    QCOMPARE(m->sent.at(1).buddyId, buddyId(meta.getCurrentBuddy()));
    QVERIFY(m->sent.at(1).buddyId == bob || m->sent.at(1).buddyId == QLatin1String("cy@host"));

    // The files stay while the plug-in is loaded and go with it.
    const QString folder = QFileInfo(m->sent.at(0).path).path();
    for (const CaptureRelayWorld::Sent &call : qAsConst(m->sent))
        QVERIFY(QFile::exists(call.path));
    // Unloading closes the editors and removes both files and their folder.
    m->library->unload();
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
    for (const CaptureRelayWorld::Sent &call : qAsConst(m->sent))
        QVERIFY(!QFile::exists(call.path));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestCaptureRelay::sendFromChatWindow()
{
    const VeskBuddyContact contact = m->addContact(ann);
    const VeskBuddyContact other = m->addContact(bob);
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *window = chats->createChatWindow(contact);
    QVERIFY(window);
    QGuiApplication::clipboard()->setImage(picture());
    // The chat window's clipboard button opens an editor for that window's contact.
    CaptureRelayWorld::trigger(window, QStringLiteral("ss_clipboard"));
    QCOMPARE(CaptureRelayWorld::editors().size(), 1);
    sendAndWait(CaptureRelayWorld::editors().constFirst(), 1);
    QCOMPARE(m->sent.at(0).buddyId, ann);
    // Sending to a contact that already has a window opens no new one.
    QCOMPARE(chats->getExistingChatWindows().size(), 1);
    delete CaptureRelayWorld::editors().value(0);

    // The window closes while the editor is open: nothing goes anywhere.
    VeskChatWindow *closing = chats->createChatWindow(other);
    CaptureRelayWorld::trigger(closing, QStringLiteral("ss_clipboard"));
    VeskEditorGui *editor = CaptureRelayWorld::editors().value(0);
    QVERIFY(editor);
    // The window is removed and its deletion delivered while the editor stays open.
    chats->removeChatWindow(closing);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The clipboard is cleared, so a picture on it later proves the "Save to clipboard" entry has
    // run.
    QGuiApplication::clipboard()->clear();
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Send to contact")));
    // The entries run from the event loop in turn; the later one shows the first has run.
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Save to clipboard")));
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    // The closed window's contact got nothing, and no window was opened for it.
    QCOMPARE(m->sent.size(), 1);
    QCOMPARE(chats->getExistingChatWindows().size(), 1);
}

void TestCaptureRelay::propertiesChooseFormat()
{
    const VeskBuddyContact contact = m->addContact(ann);
    VeskEditorGui *editor = editFromMenu(contact, picture(QSize(120, 90)));
    QVERIFY(editor);
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Properties")));
    QWidget *form = nullptr;
    // The double parentheses let the assignment serve as the QTRY condition.
    QTRY_VERIFY((form = CaptureRelayWorld::window(QStringLiteral("CaptureRelay_Properties"))));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("CaptureRelay_Properties_Info"))->text(),
             QStringLiteral("Width: 120 px Height: 90 px"));
    auto *format = form->findChild<QComboBox *>(QStringLiteral("CaptureRelay_Properties_Format"));
    auto *quality = form->findChild<QSpinBox *>(QStringLiteral("CaptureRelay_Properties_QualitySpinBox"));
    // Two formats, jpg at index 0 by default, and quality 80 as set in the prefs.
    QCOMPARE(format->count(), 2);
    QCOMPARE(format->currentIndex(), 0);
    QCOMPARE(quality->value(), 80);
    format->setCurrentIndex(1);
    quality->setValue(55);
    QPointer<QWidget> guard(form);
    // OK closes the form and deletes it later; the guard turns null once the deferred delete is
    // delivered.
    form->findChild<QAbstractButton *>(QStringLiteral("CaptureRelay_Properties_OK"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    // The form wrote the prefs: index 1, "png", and quality 55.
    const VeskField stored = m->plugin()->getPluginPref(QStringLiteral("format"));
    QCOMPARE(stored.getSelectedIndex(), 1);
    QCOMPARE(stored.getSelectedId(), QStringLiteral("png"));
    QCOMPARE(m->plugin()->getPluginPref(QStringLiteral("quality")).getIntValue(), 55);

    // The same editor now saves as png, keeping the 120×90 size.
    sendAndWait(editor, 1);
    QVERIFY2(m->sent.at(0).path.endsWith(QLatin1String(".png")), qPrintable(m->sent.at(0).path));
    QCOMPARE(m->sent.at(0).format, QByteArray("png"));
    QCOMPARE(m->sent.at(0).picture.size(), QSize(120, 90));
}

void TestCaptureRelay::failedSaveSendsNothing()
{
    const VeskBuddyContact contact = m->addContact(ann);
    sendAndWait(editFromMenu(contact), 1);
    const QString folder = QFileInfo(m->sent.at(0).path).path();
    delete CaptureRelayWorld::editors().value(0);
    // Wider than a JPEG can be: the picture cannot be written.
    VeskEditorGui *editor = editFromMenu(contact, picture(QSize(70000, 2)));
    QVERIFY(editor);
    VeskScriptedModals modals;
    // The failure box is answered with Ok.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Send to contact")));
    // Exactly one box shows, and no unexpected modal appears. Nothing is sent beyond the first
    // call.
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().text, QStringLiteral("The picture could not be saved for sending."));
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(m->sent.size(), 1);
    // Nothing half-written is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
}

void TestCaptureRelay::saveToFileAndClipboard()
{
    const VeskBuddyContact contact = m->addContact(ann);
    QTemporaryDir target;
    const QImage image = picture(QSize(33, 21));
    VeskEditorGui *editor = editFromMenu(contact, image);
    QVERIFY(editor);
    VeskScriptedModals modals;
    for (const QString &name : {QStringLiteral("shot.png"), QStringLiteral("shot.bmp")}) {
        // Each name's extension picks the written format. png and bmp are lossless, so the file
        // read back equals the picture once converted to RGB32.
        modals.enqueue(VeskScriptedModals::choose({target.filePath(name)}));
        QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Save to file")));
        QTRY_VERIFY(QFile::exists(target.filePath(name)));
        QCOMPARE(QImage(target.filePath(name)).convertToFormat(QImage::Format_RGB32), image);
    }
    // Cancelled: nothing written.
    modals.enqueue(VeskScriptedModals::cancel());
    // The cancelled dialog is the third modal seen, and no file is written.
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Save to file")));
    QTRY_COMPARE(modals.seen.size(), 3);
    // A name the picture cannot be saved under is told, as a warning.
    modals.enqueue(VeskScriptedModals::choose({target.filePath(QStringLiteral("shot.unknown"))}));
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Records the icon of the box that follows the file dialog, then presses Ok.
    modals.enqueue([&icon](QDialog *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            icon = box->icon();
        return VeskScriptedModals::press(QMessageBox::Ok)(dialog);
    });
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Save to file")));
    // The file dialog and the warning make modals 4 and 5.
    QTRY_COMPARE(modals.seen.size(), 5);
    QVERIFY(modals.seen.last().text.startsWith(QLatin1String("The picture could not be saved to ")));
    QCOMPARE(icon, QMessageBox::Warning);
    // Only shot.png and shot.bmp exist; the failed name left no file.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), 2);
    QCOMPARE(modals.unexpected, 0);

    QGuiApplication::clipboard()->clear();
    // Copying to the clipboard sends nothing to the contact.
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Save to clipboard")));
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), image);
    QVERIFY(m->sent.isEmpty());
}

void TestCaptureRelay::saveAddsTheChosenTypesExtension_data()
{
    QTest::addColumn<int>("setting"); // the index of the plug-in's format: jpg, png
    QTest::addColumn<int>("typesDown"); // types the user moves down in the dialog's list
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownFirst");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    const QString jpeg = QStringLiteral("JPEG (*.jpg *.jpeg)");
    const QString png = QStringLiteral("Portable Network Graphics (*.png)");
    // setting picks the dialog's first filter; typesDown moves it down the type list. In "xpm
    // chosen", the dialog opens on JPEG and two Down presses reach xpm, so "zrzut1" is written as
    // zrzut1.xpm. In "own extension kept", a typed ".bmp" beats the png filter chosen.
    QTest::newRow("the settings' jpg") << 0 << 0 << "zrzut1" << jpeg << "zrzut1.jpg" << QByteArray("jpeg");
    QTest::newRow("the settings' png") << 1 << 0 << "zrzut1" << png << "zrzut1.png" << QByteArray("png");
    QTest::newRow("png chosen") << 0 << 1 << "zrzut1" << jpeg << "zrzut1.png" << QByteArray("png");
    QTest::newRow("xpm chosen") << 0 << 2 << "zrzut1" << jpeg << "zrzut1.xpm" << QByteArray("xpm");
    // The dot in "v1.2" is part of a folder name, not an extension, so ".png" is still added.
    QTest::newRow("a dot in a folder's name")
        << 1 << 0 << "v1.2/zrzut1" << png << "v1.2/zrzut1.png" << QByteArray("png");
    QTest::newRow("own extension kept") << 0 << 1 << "zrzut1.bmp" << jpeg << "zrzut1.bmp" << QByteArray("bmp");
}

// A name without an extension gets the one of the type chosen in the dialog, which opens on
// the plug-in's format.
void TestCaptureRelay::saveAddsTheChosenTypesExtension()
{
    QFETCH(int, setting);
    QFETCH(int, typesDown);
    QFETCH(QString, typed);
    QFETCH(QString, shownFirst);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    m->plugin()->setPluginPref(QStringLiteral("format"), VeskArg(setting), true);
    QCOMPARE(m->plugin()->getPluginPref(QStringLiteral("format")).getSelectedIndex(), setting);
    QTemporaryDir target;
    // The folder that the dotted-folder row writes into.
    QVERIFY(QDir(target.path()).mkpath(QStringLiteral("v1.2")));
    const QImage image = picture(QSize(33, 21));
    VeskEditorGui *editor = editFromMenu(m->addContact(ann), image);
    QVERIFY(editor);
    VeskScriptedModals modals;
    QString firstFilter;
    // Rejects unless the dialog is a QFileDialog with its own fileTypeCombo. Otherwise it records
    // the first filter, moves down the types and selects the typed name.
    modals.enqueue([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (!files || !types)
            return int(QDialog::Rejected);
        firstFilter = files->selectedNameFilter();
        for (int i = 0; i < typesDown; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        files->selectFile(target.filePath(typed));
        return int(QDialog::Accepted);
    });
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Save to file")));
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(firstFilter, shownFirst);
    QCOMPARE(modals.unexpected, 0);
    QStringList files;
    // Gathers every file in both folders relative to the target; exactly one must exist.
    for (const QString &folder : {target.path(), target.filePath(QStringLiteral("v1.2"))})
        for (const QString &name : vesk_constRange(QDir(folder).entryList(QDir::Files)))
            files << QDir(target.path()).relativeFilePath(folder + QLatin1Char('/') + name);
    QCOMPARE(files, QStringList {written});
    QImageReader reader(target.filePath(written));
    // The format is judged from the file's bytes, not its extension.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.read().size(), image.size());
}

void TestCaptureRelay::saveDialogNamesFormatsInPolish()
{
    VeskEditorGui *editor = editFromMenu(m->addContact(ann));
    QVERIFY(editor);
    // The Polish catalogue is active for this scope; the dialog's filters must come out in Polish,
    // in this order.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    VeskScriptedModals modals;
    QStringList filters;
    modals.enqueue([&](QDialog *dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(dialog))
            filters = files->nameFilters();
        return int(QDialog::Rejected);
    });
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Save to file")));
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(filters, (QStringList {"Mapa bitowa Windows (*.bmp)", "Obraz JPEG (*.jpg *.jpeg)", "Obraz PNG (*.png)",
                                    "Pixmapa X11 (*.xpm)"}));
}

void TestCaptureRelay::captureUnavailableOffscreen_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("button");
    // Each row pairs a menu entry with the chat-window button of the same capture.
    QTest::newRow("region") << "Screen region"
                            << "ss_region";
    QTest::newRow("screen") << "Screenshot"
                            << "ss_screen";
    QTest::newRow("window") << "Window screen"
                            << "ss_window";
}

void TestCaptureRelay::captureUnavailableOffscreen()
{
    QFETCH(QString, entry);
    QFETCH(QString, button);
    const VeskBuddyContact contact = m->addContact(ann);
    VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(contact);
    VeskScriptedModals modals;
    // One Ok for the menu entry and one for the button.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    m->menu(contact, {QStringLiteral("Send"), entry}, &modals);
    // The menu entry's box shows before menu() returns.
    QCOMPARE(modals.seen.size(), 1);
    CaptureRelayWorld::trigger(window, button);
    QCOMPARE(modals.seen.size(), 2);
    for (const VeskScriptedModals::Seen &seen : qAsConst(modals.seen)) {
        QCOMPARE(seen.text, QStringLiteral("Screen capture is not available on this desktop."));
        QCOMPARE(seen.title, QStringLiteral("Screen sender"));
    }
    QCOMPARE(modals.unexpected, 0);
    // No CaptureRelay_ form or editor is left open after either refusal.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        QVERIFY2(!widget->objectName().startsWith(QLatin1String("CaptureRelay_")), qPrintable(widget->objectName()));
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
}

void TestCaptureRelay::emptyClipboard()
{
    const VeskBuddyContact contact = m->addContact(ann);
    // Text only, with no image on the clipboard, so no editor opens.
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    m->menu(contact, {QStringLiteral("Send"), QStringLiteral("Image from clipboard")});
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
}

void TestCaptureRelay::unloadClosesEditors()
{
    const VeskBuddyContact contact = m->addContact(ann);
    VeskEditorGui *editor = editFromMenu(contact);
    QVERIFY(editor);
    // The properties form is open when the plug-in unloads and must close with it.
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Properties")));
    QTRY_VERIFY(CaptureRelayWorld::window(QStringLiteral("CaptureRelay_Properties")));
    // An entry chosen just before the unload must not run afterwards.
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Send to contact")));
    m->library->unload();
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
    QVERIFY(!CaptureRelayWorld::window(QStringLiteral("CaptureRelay_Properties")));
    // Runs queued events and deferred deletes, so the send chosen above would have run by now if
    // it still could.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m->sent.isEmpty());
    // Loaded again, it works as before.
    QVERIFY(m->library->load());
    sendAndWait(editFromMenu(contact), 1);
}

VESK_TEST_MAIN(TestCaptureRelay)
#include "tst_capturerelay.moc"
