// The application's own preview of field artifacts: images, PDF and text in
// a window; anything else (a renamed program included) by name, size and type.

#include "OrraStudio/app/ArtifactPreviewWindow.hpp"

#include "testing/TestData.hpp"

#include <QLabel>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace artifact_preview_tests {

using namespace orra;
namespace fs = std::filesystem;

const fs::path kDocuments = orra::testing::sourceRoot() / "pellix" / "tests" / "data" / "documents";

TEST(ArtifactPreview, ShowsImagesPDFAndTextAndDescribesTheRest) {
    QTemporaryDir folder;
    const fs::path text = fs::path(folder.path().toStdString()) / "notes.txt";
    std::ofstream(text) << "Crew interview, night shift.\n";
    // A program renamed to look like a photo is only described.
    const fs::path program = fs::path(folder.path().toStdString()) / "photo.jpg";
    std::ofstream(program, std::ios::binary) << std::string("\x7f" "ELF\x02\x01\x01", 7) << std::string(57, '\0');

    ArtifactPreviewWindow previews;
    previews.preview(kDocuments / "notes.png");
    ASSERT_NE(previews.window(), nullptr);
    auto* image = previews.window()->findChild<QLabel*>();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->pixmap().isNull());

    previews.preview(kDocuments / "report.pdf");
    EXPECT_NE(previews.window()->findChild<QPdfView*>(), nullptr);

    previews.preview(text);
    auto* plain = previews.window()->findChild<QPlainTextEdit*>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("Crew interview, night shift.\n"));

    previews.preview(program);
    auto* details = previews.window()->findChild<QLabel*>();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->text().startsWith(QStringLiteral("photo.jpg\n64 bytes\n"))) << details->text().toStdString();
}

} // namespace artifact_preview_tests
