#include "OrraStudio/app/ArtifactPreviewWindow.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelUI/kit/KitText.hpp"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QPdfView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <system_error>

namespace orra {
namespace {

// Text up to 2 MB is shown; larger text files show their details instead.
constexpr std::uint64_t kTextLimit = 2 * 1024 * 1024;
// Images up to 64 megapixels are decoded.
constexpr qint64 kImagePixelLimit = 64LL * 1024 * 1024;

QWidget* imageView(const QString& path, QWidget* parent) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kImagePixelLimit) return nullptr;
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(label);
    return scroll;
}

// Closes its document while the view is whole: a document deleted among the
// view's children announces its closing to a view half torn down.
class OwningPdfView : public QPdfView {
public:
    using QPdfView::QPdfView;
    ~OwningPdfView() override {
        QPdfDocument* owned = document();
        setDocument(nullptr);
        delete owned;
    }
};

QWidget* pdfView(const QString& path, QWidget* parent) {
    auto* view = new OwningPdfView(parent);
    auto* document = new QPdfDocument(view);
    if (document->load(path) != QPdfDocument::Error::None) {
        delete view;
        return nullptr;
    }
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    return view;
}

QWidget* textView(const std::filesystem::path& file, QWidget* parent) {
    std::string text;
    try {
        text = vantrel::Files::readRegularFile(file, kTextLimit, [] { throw std::exception(); });
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!vantrel::text::isValidUTF8(text)) return nullptr;
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setPlainText(qs(text));
    return view;
}

QWidget* detailsView(const std::filesystem::path& file, const QMimeType& type, QWidget* parent) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    const std::string sizeText = error ? std::string("unknown size") : vantrel::numtext::integer(static_cast<std::int64_t>(size)) + " bytes";
    auto* label = new QLabel(qs(file.filename().string()) + QLatin1Char('\n') + qs(sizeText) + QLatin1Char('\n') +
                                 type.comment(),
                             parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ArtifactPreviewWindow::~ArtifactPreviewWindow() { delete window_; }

void ArtifactPreviewWindow::preview(const std::filesystem::path& file) {
    const QString path = qs(file.string());
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(file, error);
    // By content, so a renamed file shows as what it is.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, regular ? QMimeDatabase::MatchContent
                                                                           : QMimeDatabase::MatchExtension);
    delete window_; // the page asked for this preview, not the window itself: safe at once
    window_ = new QWidget(parent_, Qt::Window);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(qs(file.filename().string()));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);

    QWidget* content = nullptr;
    if (regular) {
        if (type.name().startsWith(QStringLiteral("image/"))) content = imageView(path, window_);
        else if (type.inherits(QStringLiteral("application/pdf"))) content = pdfView(path, window_);
        else if (type.inherits(QStringLiteral("text/plain"))) content = textView(file, window_);
    }
    // The view takes the keyboard: a screen reader names it by the file it shows.
    if (content != nullptr) content->setAccessibleName(accessibleText(QFileInfo(path).fileName()));
    else content = detailsView(file, type, window_);
    layout->addWidget(content);
    window_->resize(820, 640);
    window_->show();
    window_->raise();
}

} // namespace orra
