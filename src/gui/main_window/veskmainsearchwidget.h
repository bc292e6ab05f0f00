#pragma once

#include "vesk_gui_main_window_export.h"

#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QTimeLine;
class QToolButton;

// The main window's quick-search line: a line edit and a clear button that open by growing
// from no height to their natural height and close by shrinking before they really hide.
// Theme style sheets address both children under this class name (the clear button's
// picture comes from there).
class VESK_GUI_MAIN_WINDOW_EXPORT VeskMainSearchWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool clearButtonIsVisible READ clearButtonIsVisible WRITE setClearButtonVisible)

public:
    explicit VeskMainSearchWidget(QWidget *parent = nullptr);
    ~VeskMainSearchWidget() override;

    QString text() const;
    void setText(const QString &text);
    bool clearButtonIsVisible() const;
    void setClearButtonVisible(bool visible);

    // Showing and hiding animate; a closing widget still counts as visible.
    void setVisible(bool visible) override;
    // Collapsed and hidden at once, the text kept.
    void hideImmediately();

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QToolButton *clearButton() const { return m_clearButton; }
    QTimeLine *animation() const { return m_animation; }
    int naturalHeight() const { return m_naturalHeight; }

public slots:
    void clear();

signals:
    void textChanged(const QString &text);
    void activated(const QString &text);
    void hided();

protected:
    void hideEvent(QHideEvent *event) override;

protected slots:
    void updateSize(int height);
    void finishAnimation();
    void textAccepted();

private:
    QLineEdit *m_lineEdit;
    QToolButton *m_clearButton;
    QTimeLine *m_animation;
    QHBoxLayout *m_layout;
    int m_naturalHeight = 0;
};
