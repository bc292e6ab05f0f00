#include "vesksettingsframe.h"

#include "ui_vesksettingsframe.h"

VeskSettingsFrame::VeskSettingsFrame(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_Preferences_SettingsPanel_MainWindow>())
{
    m_ui->setupUi(this);
}

VeskSettingsFrame::~VeskSettingsFrame() = default;
