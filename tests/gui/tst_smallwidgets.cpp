/*
 * Tests a set of small widgets, each test starting from a fresh profile fixture and a fake audio
 * backend installed in init. Painting tests draw rounded rectangles into transparent images and
 * check pixel alpha. Hover-label tests check clicks, pop-up ownership, placement and hover looks.
 * File-chooser tests check the play button, which plays through the fake backend, and browsing,
 * where file dialogs are answered by queued VeskScriptedModals callbacks instead of a user. The
 * last test checks the volume control's pop-up slider and its signals.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"

#include "veskaudio.h"
#include "veskconstrange.h"
#include "veskdrawroundrect.h"
#include "veskfakeaudiobackend.h"
#include "veskfilechoose.h"
#include "veskhoverlabel.h"
#include "vesksettingsmanager.h"
#include "veskvolumecontrol.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include <functional>

namespace {

// A pop-up whose preferred size the test knows.
class SizedPopup : public QWidget
{
public:
    // Gives pop-ups a fixed 80 by 40 size, so the placement tests can predict where the label puts
    // them.
    QSize sizeHint() const override { return {80, 40}; }
};

QImage paintedImage(const QSize &size, const std::function<void(QPainter &)> &paint)
{
    // The image starts fully transparent, so any pixel with alpha above 0 was reached by the
    // painting.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

bool writeFile(const QString &path)
{
    // Creates the parent folders first, and returns true only if the file opened and all four
    // marker bytes were written; the tests need the file to exist, not to be a real sound.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

// Answers the next file dialog through the modal seam: records its title and start folder,
// then picks `choice` (accepting) or cancels when `choice` is empty.
struct DialogAnswer
{
    // The window title of the last file dialog answered.
    QString title;
    // The absolute path of the folder the dialog started in.
    QString directory;
    // Set once a file dialog has come through, so a test can tell that the dialog was shown at
    // all.
    bool seen = false;
};

VeskScriptedModals::Answer recordAndAnswer(DialogAnswer *answer, const QString &choice)
{
    // The callback keeps the DialogAnswer pointer, so the struct must outlive the dialog it
    // answers. A dialog that is not a QFileDialog is rejected without recording anything.
    return [answer, choice](QDialog *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        answer->seen = true;
        answer->title = chooser->windowTitle();
        answer->directory = chooser->directory().absolutePath();
        return choice.isEmpty() ? VeskScriptedModals::cancel()(dialog) : VeskScriptedModals::choose({choice})(dialog);
    };
}

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_profile.reset(new VeskProfileFixture);
        // The test keeps its own pointer to the fake so it can read playedFiles after the widgets
        // play a sound.
        m_fake = new VeskFakeAudioBackend;
        VeskAudio::setBackend(m_fake);
    }
    void cleanup()
    {
        // The audio singleton is deleted first, and m_fake is cleared so no test reads a pointer
        // left over from the previous test.
        delete VeskAudio::getInstance();
        m_fake = nullptr;
        m_profile.reset();
    }

    void roundRectClampsItsRadii()
    {
        // Radii beyond half the size are cut to half the width and half the height.
        const QSize size(40, 20);
        // Paints a black rounded rectangle with no pen, so only the fill reaches the image.
        const auto filled = [size](int xRadius, int yRadius) {
            return paintedImage(size, [xRadius, yRadius](QPainter &p) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                drawRoundRect(&p, QRect(0, 0, 40, 20), xRadius, yRadius);
            });
        };
        // Radii of 100 are clamped to 20 and 10, half of 40 by 20, giving the same image as
        // filled(20, 10). filled(20, 5) differs, so each radius is clamped against its own
        // dimension. The corner pixel stays transparent and the centre is opaque.
        const QImage clamped = filled(100, 100);
        QCOMPARE(clamped, filled(20, 10));
        QVERIFY(clamped != filled(20, 5));
        QCOMPARE(qAlpha(clamped.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(clamped.pixel(20, 10)), 255);

        // Radii are pixels: small ones round the corners only.
        const QImage small = filled(4, 4);
        QCOMPARE(qAlpha(small.pixel(0, 0)), 0);
        // Pixel (5, 1) is just past the 4-pixel corner along the top edge, and (1, 10) is midway
        // down the left edge; both are filled.
        QCOMPARE(qAlpha(small.pixel(5, 1)), 255);
        QCOMPARE(qAlpha(small.pixel(1, 10)), 255);
    }

    void roundRectOutlineAndFill()
    {
        const QSize size(40, 20);
        const QImage outline = paintedImage(size, [](QPainter &p) {
            // With a 1-pixel pen and no brush, the middle of each of the four edges gets some
            // coverage while the centre stays transparent.
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            drawRoundRect(&p, QRect(0, 0, 40, 20), 5, 5);
        });
        QVERIFY(qAlpha(outline.pixel(20, 0)) > 0);
        QVERIFY(qAlpha(outline.pixel(20, 19)) > 0);
        QVERIFY(qAlpha(outline.pixel(0, 10)) > 0);
        QVERIFY(qAlpha(outline.pixel(39, 10)) > 0);
        QCOMPARE(qAlpha(outline.pixel(20, 10)), 0);
    }

    void hoverLabelClicksOrOpensItsPopup()
    {
        VeskHoverLabel label;
        QSignalSpy clicked(&label, &VeskHoverLabel::clicked);
        label.resize(50, 30);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));

        // A right click does not emit clicked; a left click emits it once.
        QTest::mouseClick(&label, Qt::RightButton);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        auto *popup = new SizedPopup;
        // setPopupWidget reparents the pop-up to the label and marks it as a Qt::Popup window, so
        // the label owns it and deletes it with itself.
        label.setPopupWidget(popup);
        QCOMPARE(label.popupWidget(), popup);
        QCOMPARE(popup->parent(), &label);
        QVERIFY(popup->windowFlags() & Qt::Popup);
        // Once a pop-up is set, a left click opens it instead of emitting clicked, so the count
        // stays at 1.
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(popup->isVisible());
    }

    void hoverLabelPlacesItsPopup_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("verticalAlign");
        QTest::addColumn<QPoint>("expected");
        // From the label's global top-left; the label is 50 by 30, the pop-up wants 80 by 40:
        // right-aligned, a label at x 100 puts the pop-up at 69.
        QTest::newRow("below, right-aligned")
            << int(VeskHoverLabel::PopupAlignRight) << int(VeskHoverLabel::PopupBelow) << QPoint(-31, 30);
        // Above puts the pop-up's full 40-pixel height over the label's top edge, and left-aligned
        // gives it the same left edge as the label.
        QTest::newRow("above, left-aligned")
            << int(VeskHoverLabel::PopupAlignLeft) << int(VeskHoverLabel::PopupAbove) << QPoint(0, -40);
    }

    void hoverLabelPlacesItsPopup()
    {
        QFETCH(int, align);
        QFETCH(int, verticalAlign);
        QFETCH(QPoint, expected);

        VeskHoverLabel label;
        // The label is 50 by 30 at (100, 200), matching the sizes the data rows are worked out
        // from.
        label.setGeometry(100, 200, 50, 30);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        auto *popup = new SizedPopup;
        label.setPopupWidget(popup);
        label.setPopupWidgetAlign(VeskHoverLabel::PopupWidgetAlign(align));
        label.setPopupWidgetVerticalAlign(VeskHoverLabel::PopupWidgetVerticalAlign(verticalAlign));
        // The offscreen platform learns a window's frame when it first shows it; until then a
        // move lands off by the frame it guessed.
        popup->show();
        popup->hide();
        // The pop-up is placed and shown directly, without a click.
        label.showPopupWidget();
        QVERIFY(popup->isVisible());
        // Expected offsets are measured from the label's global top-left, so the check holds
        // wherever the window system puts the label.
        QCOMPARE(popup->pos(), label.mapToGlobal(QPoint(0, 0)) + expected);
    }

    void hoverLabelLooksHovered()
    {
        // Highlight: the label takes the highlight colours while hovered.
        VeskHoverLabel label;
        // The default hover style is HoverHighlight.
        QCOMPARE(label.hoverStyle(), VeskHoverLabel::HoverHighlight);
        const QColor plainText = label.palette().color(QPalette::WindowText);
        const QColor highlightedText = label.palette().color(QPalette::HighlightedText);
        QVERIFY(plainText != highlightedText);
        // Hover events are sent directly, so no real mouse movement is needed.
        QEvent enter(QEvent::HoverEnter);
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(label.palette().color(QPalette::WindowText), highlightedText);
        QCOMPARE(label.palette().color(QPalette::Window), label.palette().color(QPalette::Highlight));
        QEvent leave(QEvent::HoverLeave);
        QApplication::sendEvent(&label, &leave);
        QCOMPARE(label.palette().color(QPalette::WindowText), plainText);

        // Overlay: a translucent layer covers the label while hovered, and the pop-up's
        // hover takes it away.
        VeskHoverLabel overlay;
        overlay.setHoverStyle(VeskHoverLabel::HoverOverlay);
        overlay.resize(40, 40);
        // A filled background gives the centre pixel a definite colour, so the grab can show
        // whether the overlay is covering it.
        overlay.setAutoFillBackground(true);
        auto *popup = new SizedPopup;
        overlay.setPopupWidget(popup);
        const QRgb plain = overlay.grab().toImage().pixel(20, 20);
        QApplication::sendEvent(&overlay, &enter);
        const QRgb covered = overlay.grab().toImage().pixel(20, 20);
        QVERIFY(plain != covered);
        // Sending the enter event to the pop-up takes the overlay away, and the centre pixel
        // matches the plain grab again.
        QApplication::sendEvent(popup, &enter);
        QCOMPARE(overlay.grab().toImage().pixel(20, 20), plain);

        // The arrow goes into the bottom-right 20-pixel square only.
        const QImage withoutArrow = overlay.grab().toImage();
        overlay.setArrowShown(true);
        QVERIFY(overlay.isArrowShown());
        const QImage withArrow = overlay.grab().toImage();
        // The top half is unchanged with the arrow shown; only the bottom-right 20-pixel square
        // differs.
        QCOMPARE(withArrow.copy(0, 0, 40, 20), withoutArrow.copy(0, 0, 40, 20));
        QVERIFY(withArrow.copy(20, 20, 20, 20) != withoutArrow.copy(20, 20, 20, 20));
    }

    void soundChooserEnablesPlayForExistingSounds()
    {
        // The theme folder is joined to file names without a separator, and it must be a real
        // folder rather than a ":/" resource path so writeFile can create files in it.
        const QString themeDir = VeskSettingsManager::getInstance()->getCurrentSoundThemeDir();
        QVERIFY(!themeDir.isEmpty());
        QVERIFY(!themeDir.startsWith(QLatin1String(":/")));
        QVERIFY(writeFile(themeDir + QStringLiteral("ding.wav")));

        VeskFileChoose chooser(VeskFileChoose::Sound, QStringLiteral("Sound:"), QStringLiteral("ding.wav"));
        QSignalSpy changed(&chooser, &VeskFileChoose::currentFileChanged);
        QToolButton *play = nullptr;
        // The play button is taken to be the tool button with no text; if there were several, the
        // last one found would be kept.
        for (QToolButton *button : vesk_constRange(chooser.findChildren<QToolButton *>())) {
            if (button->text().isEmpty())
                play = button;
        }
        QVERIFY(play);
        QVERIFY(play->isEnabled());
        QCOMPARE(chooser.getChoosenFile(), QStringLiteral("ding.wav"));
        QCOMPARE(chooser.getLabel(), QStringLiteral("Sound:"));

        // The play button plays the sound from the theme, by its absolute path.
        play->click();
        // The relative name "ding.wav" is resolved against the theme folder and played by its
        // absolute path.
        QCOMPARE(m_fake->playedFiles,
                 QStringList {QFileInfo(themeDir + QStringLiteral("ding.wav")).absoluteFilePath()});

        auto *edit = chooser.findChild<QLineEdit *>();
        edit->clear();
        // Typing a name that does not exist disables play. The last currentFileChanged signal
        // carries the full typed text.
        QTest::keyClicks(edit, QStringLiteral("missing.wav"));
        QVERIFY(!play->isEnabled());
        QCOMPARE(changed.last().first().toString(), QStringLiteral("missing.wav"));
        QCOMPARE(chooser.getChoosenFile(), QStringLiteral("missing.wav"));

        // An absolute path is taken as it is.
        const QString elsewhere = m_profile->root().subdir(QStringLiteral("sounds")) + QStringLiteral("/beep.wav");
        QVERIFY(writeFile(elsewhere));
        chooser.setFile(elsewhere);
        QVERIFY(play->isEnabled());
        // playFile can be called directly, without the button; the absolute path is played as
        // given.
        chooser.playFile();
        QCOMPARE(m_fake->playedFiles.last(), elsewhere);

        // Nothing to play: an empty path, or a chooser of another kind.
        chooser.setFile(QString());
        QVERIFY(!play->isEnabled());
        chooser.playFile();
        VeskFileChoose file(VeskFileChoose::File, QString(), elsewhere);
        file.playFile();
        // Only two files were played in total, so neither the empty path nor the File-kind chooser
        // played anything.
        QCOMPARE(m_fake->playedFiles.size(), 2);
    }

    void browsingFillsThePathOrChangesNothing()
    {
        const QString folder = m_profile->root().subdir(QStringLiteral("files"));
        const QString picked = folder + QStringLiteral("/picked.txt");
        QVERIFY(writeFile(picked));

        // A caption set later is shown, but the dialog keeps the constructor's empty title
        // (and shows the toolkit's own).
        VeskFileChoose chooser(VeskFileChoose::File);
        chooser.setLabel(QStringLiteral("Later:"));
        // setLabel changes the shown QLabel, but getLabel and the dialog title still use the
        // constructor's caption, which is empty here.
        QCOMPARE(chooser.findChild<QLabel *>()->text(), QStringLiteral("Later:"));
        QCOMPARE(chooser.getLabel(), QString());
        // A path ending in "/" makes the dialog start in that folder, as the recorded directory
        // below confirms.
        chooser.setFile(folder + QStringLiteral("/"));
        QSignalSpy changed(&chooser, &VeskFileChoose::currentFileChanged);

        VeskScriptedModals modals;
        DialogAnswer cancelled;
        modals.enqueue(recordAndAnswer(&cancelled, QString()));
        // clicked() opens the dialog, and the first queued answer handles it before clicked()
        // returns.
        chooser.clicked();
        QVERIFY(cancelled.seen);
        QVERIFY(cancelled.title != QStringLiteral("Later:"));
        QCOMPARE(cancelled.directory, folder);
        // Cancelling leaves the path unchanged and emits no signal.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(chooser.getChoosenFile(), folder + QStringLiteral("/"));

        VeskFileChoose titled(VeskFileChoose::File, QStringLiteral("Pick:"), QString());
        QSignalSpy titledChanged(&titled, &VeskFileChoose::currentFileChanged);
        DialogAnswer accepted;
        modals.enqueue(recordAndAnswer(&accepted, picked));
        titled.clicked();
        QCOMPARE(accepted.title, QStringLiteral("Pick:"));
        // Accepting fills in the chosen path and emits currentFileChanged once; the dialog's title
        // is the constructor caption "Pick:".
        QCOMPARE(titled.getChoosenFile(), picked);
        QCOMPARE(titledChanged.count(), 1);

        // A relative sound path starts the dialog inside the sound theme.
        const QString themeDir = VeskSettingsManager::getInstance()->getCurrentSoundThemeDir();
        QVERIFY(QDir().mkpath(themeDir + QStringLiteral("alerts")));
        // The relative sound path "alerts" is resolved inside the sound theme folder.
        VeskFileChoose sound(VeskFileChoose::Sound, QStringLiteral("Sound:"), QStringLiteral("alerts"));
        DialogAnswer inTheme;
        modals.enqueue(recordAndAnswer(&inTheme, QString()));
        sound.clicked();
        QCOMPARE(inTheme.directory, QDir(themeDir + QStringLiteral("alerts")).absolutePath());
        // unexpected stays at 0 across all three dialogs opened in this test.
        QCOMPARE(modals.unexpected, 0);
    }

    void volumeSliderPopsUpAboveTheButton()
    {
        VeskVolumeControl control;
        QSignalSpy volume(&control, &VeskVolumeControl::volumeChanged);
        // The control is 40 by 30 at (300, 400), the numbers used in the placement check below.
        control.setGeometry(300, 400, 40, 30);
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        auto *slider = control.findChild<QSlider *>();
        auto *button = control.findChild<QToolButton *>();
        QVERIFY(slider && button);
        // The slider is a separate window, vertical and hidden until the button is clicked.
        QVERIFY(slider->isWindow());
        QVERIFY(!slider->isVisible());
        QCOMPARE(slider->orientation(), Qt::Vertical);

        button->click();
        QVERIFY(slider->isVisible());
        // The slider is centred on the control horizontally, at 300 + 40 / 2 minus half the
        // slider's width, and its bottom edge sits at the control's top, y 400.
        QCOMPARE(slider->pos(), QPoint(300 + 40 / 2 - slider->width() / 2, 400 - slider->height()));
        // A second click hides the slider again.
        button->click();
        QVERIFY(!slider->isVisible());

        // Only two signals arrive, carrying 99 and 0. Setting 150 right after 99 emits no
        // volumeChanged.
        slider->setValue(99);
        slider->setValue(150);
        slider->setValue(0);
        QCOMPARE(volume.count(), 2);
        QCOMPARE(volume.at(0).first().toInt(), 99);
        QCOMPARE(volume.at(1).first().toInt(), 0);
    }

private:
    // Replaced in init and reset in cleanup, so each test has its own profile.
    QScopedPointer<VeskProfileFixture> m_profile;
    // Points at the backend handed to VeskAudio in init; cleared in cleanup.
    VeskFakeAudioBackend *m_fake = nullptr;
};

VESK_TEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
