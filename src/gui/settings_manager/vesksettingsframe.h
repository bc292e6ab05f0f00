#pragma once

#include "vesk_gui_settings_manager_export.h"

#include <QWidget>

#include <memory>

class Ui_Preferences_SettingsPanel_MainWindow;

// The frame around every settings page: header, plug-in information, main area and the
// lists of links to related pages.
class VESK_GUI_SETTINGS_MANAGER_EXPORT VeskSettingsFrame : public QWidget
{
    Q_OBJECT

public:
    explicit VeskSettingsFrame(QWidget *parent = nullptr);
    ~VeskSettingsFrame() override;

    Ui_Preferences_SettingsPanel_MainWindow *ui() const { return m_ui.get(); }

    // Lays a plug-in's author, addresses and version out in two columns where the page is
    // wide enough for them, else one above the other; the page needs no more than the wider.
    void fitInfoToWidth();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui_Preferences_SettingsPanel_MainWindow> m_ui;
};
