/*
 * Builds the emoticon pop-up's button grid from a list of emoticons. A click writes the clicked
 * emoticon's text into the text edit most recently handed over through setInput.
 */
#include "veskchooseemoticon.h"

#include "veskemoticonbutton.h"
#include "vesksettingsmanager.h"

#include <QGridLayout>
#include <QTextEdit>

#include <cmath>

VeskChooseEmoticon::VeskChooseEmoticon(const QList<VeskEmoticon> &emoticons, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_emoticonsDir(VeskSettingsManager::getInstance()->getCurrentEmoticonsDir())
{
    // The column count is the square root rounded down, so 20 emoticons give 4 columns and 5 rows.
    // An empty list adds no buttons.
    const int columns = static_cast<int>(std::sqrt(static_cast<float>(emoticons.size())));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    setLayout(grid);
    int row = 0;
    int column = 0;
    for (const VeskEmoticon &emoticon : emoticons) {
        auto *button = new VeskEmoticonButton(this, m_emoticonsDir + emoticon.file());
        // The text to insert travels on the button as a property, and emoClicked reads it back
        // through sender().
        button->setProperty("emoticon", emoticon.firstText());
        button->setToolTip(emoticon.firstText());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        grid->addWidget(button, row, column);
        connect(button, &QToolButton::clicked, this, &VeskChooseEmoticon::emoClicked);
        if (++column >= columns) {
            ++row;
            column = 0;
        }
    }
}

VeskChooseEmoticon::~VeskChooseEmoticon() = default;

void VeskChooseEmoticon::setInput(QTextEdit *input)
{
    m_input = input;
}

void VeskChooseEmoticon::emoClicked()
{
    const QObject *button = sender();
    if (button && m_input) {
        m_input->insertPlainText(button->property("emoticon").toString());
        m_input->setFocus(Qt::OtherFocusReason);
    }
    // The input is cleared on every click. A later click writes nowhere until the next setInput,
    // so a pop-up shared between windows never types into the previous window.
    m_input = nullptr;
    close();
}
