/*
 * Runs the avatar dialog: a combo box that only opens a pop-up grid of recent pictures, the
 * picture view, a zoom slider and Choose, Cancel and Set buttons. A picture reaches the view from
 * the file dialog, from the grid or through setPixmap. The view then reports the zoom that fits
 * the picture, updateSlider turns it into the slider's range and value, and the slider drives the
 * view's zoom from then on. Set crops the view, stores the PNG under its digest in avatarDir and
 * puts that path first in the recent grid. addRecentImage, removeFirstFromRecentList and
 * clearRecentList each write the grid back to Recents.plist.
 */
#include "veskavatareditwidget.h"

#include "veskavatargraphicsview.h"
#include "veskconstrange.h"
#include "veskdigest.h"
#include "veskimagelistwidget.h"
#include "veskmodalrunner.h"
#include "vesksettingsmanager.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

Q_LOGGING_CATEGORY(lcVeskAvatar, "vesk.gui.avatar")

namespace {

// Written and expected alike; a file with another declaration is someone else's list.
const char *const recentsDoctype = "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
const int recentColumns = 6;
const int recentRows = 3;
// Zoom 2 in slider units, where the crop square shrinks to 63 of its 126 pixels and croppedPixmap
// scales the result back up.
const int zoomMaximum = 2 * VeskAvatarGraphicsView::zoomDivisor;

QString recentsPath()
{
    return VeskAvatarEditWidget::avatarDir() + QStringLiteral("/Recents.plist");
}

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

} // namespace

VeskAvatarEditWidget::VeskAvatarEditWidget(QWidget *parent)
    : QDialog(parent)
    , m_view(new VeskAvatarGraphicsView(this))
    , m_recentImages(new VeskImageListWidget(recentColumns, recentRows, this))
    , m_recentBox(new QComboBox(this))
    , m_zoomSlider(new QSlider(Qt::Horizontal, this))
    , m_setButton(new QPushButton(translated("Set", "set avatar"), this))
{
    setWindowTitle(translated("Set avatar", "VeskAvatarEditWidget"));

    auto *chooseButton = new QPushButton(translated("Choose...", "choose file"), this);
    auto *cancelButton = new QPushButton(translated("Cancel", "reject dialog"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chooseButton);
    buttons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    buttons->addWidget(cancelButton);
    buttons->addWidget(m_setButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_recentBox);
    layout->addWidget(m_view);
    layout->addWidget(m_zoomSlider);
    layout->addLayout(buttons);

    // The box only opens the grid: its own list would show the one caption.
    m_recentBox->addItem(translated("Recent Pictures", "recently used pictures list"));
    m_recentBox->installEventFilter(this);
    // Until a picture is loaded, the slider has nothing to zoom and Set has nothing to crop;
    // updateSlider widens the range and enables Set.
    m_zoomSlider->setRange(1, 1);
    m_zoomSlider->setValue(1);
    m_setButton->setEnabled(false);
    // Fixed at the laid-out size; the view fixes its own size at 252 x 252.
    setFixedSize(sizeHint());

    connect(chooseButton, &QPushButton::clicked, this, &VeskAvatarEditWidget::chooseFile);
    connect(m_view, &VeskAvatarGraphicsView::scaleRatioChanged, this, &VeskAvatarEditWidget::updateSlider);
    connect(m_zoomSlider, &QSlider::valueChanged, m_view, &VeskAvatarGraphicsView::setScaleFactor);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_setButton, &QPushButton::clicked, this, &VeskAvatarEditWidget::processAvatar);
    // Picking a grid cell loads that file into the view and closes the pop-up.
    connect(m_recentImages, &VeskImageListWidget::imageSelected, m_view,
            qOverload<const QString &>(&VeskAvatarGraphicsView::setPixmap));
    connect(m_recentImages, &VeskImageListWidget::imageSelected, m_recentImages, &QWidget::hide);

    // Fills the grid from disk at once, so recentImageList is valid right after construction,
    // which the quick-set widget's constructor reads.
    readRecentList();
}

VeskAvatarEditWidget::~VeskAvatarEditWidget() = default;

QString VeskAvatarEditWidget::avatarDir()
{
    // cleanPath folds a doubled separator, so a cache dir such as "c/" still gives "c/avatar".
    return QDir::cleanPath(VeskSettingsManager::getInstance()->getCacheDir() + QStringLiteral("/avatar"));
}

void VeskAvatarEditWidget::setPixmap(const QPixmap &pixmap)
{
    m_view->setPixmap(pixmap);
}

QStringList VeskAvatarEditWidget::recentImageList() const
{
    return m_recentImages->images();
}

void VeskAvatarEditWidget::readRecentList()
{
    QFile file(recentsPath());
    // A missing or unreadable file leaves the grid as it is, which is empty after construction.
    if (file.open(QIODevice::ReadOnly))
        m_recentImages->setImages(parseRecentList(&file));
}

QStringList VeskAvatarEditWidget::parseRecentList(QIODevice *device)
{
    // Far more than a list of this many paths takes.
    const qint64 maxFileSize = 1024 * 1024;
    QStringList paths;
    if (device->size() > maxFileSize) {
        qCWarning(lcVeskAvatar) << "reading" << device << "stopped: the file is too large";
        return paths;
    }
    QXmlStreamReader reader(device);
    // Reading stops once maxRecentImages (18) distinct paths are held, so any later entries are
    // never read.
    while (!reader.atEnd() && !reader.hasError() && paths.size() < maxRecentImages) {
        reader.readNext();
        // Only a DOCTYPE that differs empties the list; a file with no DOCTYPE at all is read as a
        // recents list.
        if (reader.isDTD() && reader.text() != QLatin1String(recentsDoctype)) {
            paths.clear();
            break;
        }
        // Every string element counts wherever it sits, and a repeated path keeps only its first,
        // newest place.
        if (reader.isStartElement() && reader.name() == QLatin1String("string")) {
            const QString path = reader.readElementText(QXmlStreamReader::SkipChildElements);
            if (!paths.contains(path))
                paths << path;
        }
    }
    // On malformed XML the paths read before the error are still returned.
    if (reader.hasError())
        qCWarning(lcVeskAvatar) << "reading" << device << "stopped:" << reader.errorString();
    return paths;
}

void VeskAvatarEditWidget::writeRecentList()
{
    // Written aside and put in place whole, so a failed write keeps the former list.
    QSaveFile file(recentsPath());
    // If the file cannot be opened, nothing is written and the grid keeps its state in memory
    // only.
    if (!file.open(QIODevice::WriteOnly))
        return;
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeDTD(QLatin1String(recentsDoctype));
    writer.writeStartElement(QStringLiteral("plist"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("array"));
    for (const QString &path : vesk_constRange(recentImageList()))
        writer.writeTextElement(QStringLiteral("string"), path);
    // writeEndDocument also closes the array and plist elements that are still open.
    writer.writeEndDocument();
    // When the writer failed, commit is not called and the QSaveFile is discarded on destruction,
    // so the old file stays as it was.
    if (writer.hasError() || !file.commit())
        qCWarning(lcVeskAvatar) << "cannot write" << file.fileName() << file.errorString();
}

void VeskAvatarEditWidget::addRecentImage(const QString &path)
{
    // The grid ignores a path that does not load, moves a path it already holds to the front, and
    // otherwise pushes its last entry out; the file is rewritten in every case.
    m_recentImages->addImage(path);
    writeRecentList();
}

void VeskAvatarEditWidget::removeFirstFromRecentList()
{
    m_recentImages->removeFirstImage();
    writeRecentList();
}

void VeskAvatarEditWidget::clearRecentList()
{
    m_recentImages->clearImages();
    writeRecentList();
}

bool VeskAvatarEditWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_recentBox
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const QRect box = m_recentBox->rect();
        // The grid is a top-level pop-up, so it is placed at the box's bottom-left corner in
        // screen coordinates; returning true keeps the box's own list from opening.
        m_recentImages->move(m_recentBox->mapToGlobal(QPoint(box.left(), box.bottom())));
        m_recentImages->show();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void VeskAvatarEditWidget::chooseFile()
{
    const QStringList chosen = VeskModalRunner::runFileDialog(
        this, QFileDialog::ExistingFile, QFileDialog::AcceptOpen,
        translated("Choose image", "choose file window title"), QDir::homePath(),
        translated("Images", "file choose filter name") + QStringLiteral(" (*.png *.gif *.jpg *.jpeg)"));
    // An empty result, or an empty first path, leaves the view as it is.
    if (!chosen.isEmpty() && !chosen.first().isEmpty())
        m_view->setPixmap(chosen.first());
}

void VeskAvatarEditWidget::updateSlider(double ratio)
{
    // First reached when a picture loads, so Set stays enabled from then on.
    m_setButton->setEnabled(true);
    // For example, ratio 0.25 gives 250000, and a picture 63 pixels on its longer side gives ratio
    // 2.0, which is the maximum.
    const int value = int(ratio * VeskAvatarGraphicsView::zoomDivisor);
    // The minimum is set first because raising it above the old maximum lifts that maximum too, so
    // setValue is not clamped, and the value change drives the view's setScaleFactor. The slider
    // can never go below the fitting zoom. A ratio above 2 then meets setMaximum, which pulls the
    // minimum and the value down to zoomMaximum.
    m_zoomSlider->setMinimum(value);
    m_zoomSlider->setValue(value);
    m_zoomSlider->setMaximum(zoomMaximum);
}

void VeskAvatarEditWidget::processAvatar()
{
    // Null when the view holds no picture, in which case Set does nothing.
    const QPixmap avatar = m_view->croppedPixmap();
    if (avatar.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG bytes are built in memory first, so the digest and the stored file come from the
    // same bytes.
    avatar.save(&buffer, "PNG", 100);
    buffer.close();
    const QString md5 = getMd5FromDeviceData(&buffer);

    const QString folder = avatarDir();
    const QString path = folder + QLatin1Char('/') + md5 + QStringLiteral(".png");
    // Equal names mean equal contents: an existing file is the same avatar.
    if (!QFile::exists(path)) {
        QString error;
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) {
            error = QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder));
        } else {
            QSaveFile file(path);
            // A short write or a failed commit leaves no partial file at the path, and errorString
            // carries the reason.
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
                error = file.errorString();
        }
        if (!error.isEmpty()) {
            qCWarning(lcVeskAvatar) << "cannot store the avatar" << path << error;
            QMessageBox box(QMessageBox::Warning, translated("Set avatar", "VeskAvatarEditWidget"),
                            translated("The avatar could not be saved: %1", "avatar file write error").arg(error),
                            QMessageBox::Ok, this);
            VeskModalRunner::run(&box);
            return;
        }
    }
    // Also reached when the file already existed; the path goes to the front of the grid and of
    // the file before the dialog closes, where editPicture reads it back.
    addRecentImage(path);
    accept();
}
