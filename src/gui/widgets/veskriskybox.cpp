#include "veskriskybox.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

namespace {

void disarm(QDialog *dialog)
{
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// A button box makes its first accepting button the default when it is shown, before the
// dialog's own show event: that event is where the default is taken back.
class RiskyBoxFilter : public QObject
{
public:
    RiskyBoxFilter(QDialog *dialog, QAbstractButton *safeButton)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_safeButton(safeButton)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            disarm(m_dialog);
            if (m_safeButton)
                m_safeButton->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    QDialog *m_dialog;
    QPointer<QAbstractButton> m_safeButton;
};

} // namespace

void veskMakeRiskyBox(QDialog *dialog, QAbstractButton *safeButton)
{
    if (!dialog)
        return;
    disarm(dialog);
    dialog->installEventFilter(new RiskyBoxFilter(dialog, safeButton));
    if (safeButton)
        safeButton->setFocus(Qt::OtherFocusReason);
}
