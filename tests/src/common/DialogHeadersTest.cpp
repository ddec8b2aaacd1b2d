// The header strip of the tool dialogs: every one carries the library's header along its upper
// edge with its caption, blank comment, fonts and gradient, and the project and account dialogs
// show their picture in it.

#include "src/run/ShellTestSupport.h"

#include "compare/zuCompareSelectForm.h"
#include "ftp/explorer/zuFTPPermissionsForm.h"
#include "ftp/zuFTPAccountForm.h"
#include "ftp/zuFTPManagerForm.h"
#include "options/zuEnvironmentOptionsForm.h"
#include "print/zuExportForm.h"
#include "projects/zuProjectManager.h"
#include "projects/zuProjectOptionsDialog.h"

#include "common/zuDialogParts.h"

#include "ExLib/run/graphics/ExWizardHeader.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/graphics/Colors.h"

#include <QDir>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <functional>

namespace {

// One row of the parameter table: the key that Make looks up, the text expected as the header's
// single caption line, the header's height in pixels once the dialog is shown, and whether its
// layout places a picture.
struct HeaderCase {
    const char* Dialog;
    const char* Caption;
    int Height;
    bool Glyph;
};

// Each instance builds one dialog by its HeaderCase key and checks the header strip inside it, so
// every dialog in the table runs the same checks.
class DialogHeadersTest : public ShellTest, public ::testing::WithParamInterface<HeaderCase> {
protected:
    // Start runs first, and only then are the fields of Services pointed at the shell test's
    // project, settings and FTP account files, with the project folder under the program folder;
    // the project dialogs built later in Make receive these Services.
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
        Services.Projects = ProjectsFile;
        Services.Settings = SettingsFile;
        Services.FTPAccounts = FTPAccountsFile;
        Services.ProjectFolder = ProgramFolder() + "project/";
    }

    // The factories are keyed by the same strings as HeaderCase::Dialog, and each lambda builds
    // its dialog only when called, so only the dialog under test is constructed; map::at throws
    // std::out_of_range for a key not in the table, which fails the test instead of yielding null.
    std::unique_ptr<QDialog> Make(const std::string& dialog)
    {
        const std::map<std::string, std::function<std::unique_ptr<QDialog>()>> makers = {
            {"EnvironmentOptions", [] { return std::make_unique<TEnvironmentOptionsForm>(); }},
            {"ProjectOptions", [this] { return std::make_unique<TProjectOptionsForm>(Services); }},
            {"ProjectManager", [this] { return std::make_unique<TProjectManagerForm>(Services); }},
            {"Export",
             [this] { return std::make_unique<TExportForm>(Editor, "/tmp/page.php", std::vector<TSrcCustomHighlighter*>{}); }},
            {"FTPAccount", [] { return std::make_unique<TFTPAccountForm>(*FTPAccountsFile); }},
            {"FTPManager", [] { return std::make_unique<TFTPManagerForm>(*FTPAccountsFile, *SettingsFile); }},
            {"FTPPermission", [] { return std::make_unique<TFTPPermissionForm>(); }},
            {"CompareSelect", [] { return std::make_unique<TCompareSelectForm>("", "", "", nullptr); }},
        };
        return makers.at(dialog)();
    }

    // Handed to the constructors of the project options and project manager dialogs; SetUp fills
    // it before Make runs.
    TProjectServices Services;
    // The editor given to the export dialog together with a page path and an empty highlighter
    // list; it is built with a null argument.
    TSrcEdit Editor{nullptr};
};

} // namespace

TEST_P(DialogHeadersTest, TheHeaderRunsAlongTheUpperEdgeWithItsCaptionFontsAndPicture)
{
    const HeaderCase& c = GetParam();
    std::unique_ptr<QDialog> dialog = Make(c.Dialog);
    // The header is found by its object name "HeaderPanel"; there must be exactly one such child,
    // and it must be the library's wizard header type, or the checks below would read the wrong
    // widget.
    const QList<QWidget*> headers = dialog->findChildren<QWidget*>(QStringLiteral("HeaderPanel"));
    ASSERT_EQ(headers.size(), 1);
    auto* found = dynamic_cast<TExgWizardHeader*>(headers.front());
    ASSERT_NE(found, nullptr);
    TExgWizardHeader& header = *found;
    ASSERT_EQ(header.Captions().Count(), 1);
    EXPECT_EQ(header.Captions()[0], c.Caption);
    // The single comment line is one space: it is present but shows nothing.
    ASSERT_EQ(header.Comments().Count(), 1);
    EXPECT_EQ(header.Comments()[0], " ");
    EXPECT_EQ(AlignOf(&header), TAlign::alTop);
    // The caption and comment fonts differ only in bold, while the symbol font is larger and takes
    // the highlight-text colour.
    EXPECT_EQ(header.CaptionFont().Name(), "MS Shell Dlg 2");
    EXPECT_EQ(header.CaptionFont().Height(), -11);
    EXPECT_TRUE(header.CaptionFont().Style().Contains(fsBold));
    EXPECT_EQ(header.CommentFont().Name(), "MS Shell Dlg 2");
    EXPECT_EQ(header.CommentFont().Height(), -11);
    EXPECT_FALSE(header.CommentFont().Style().Contains(fsBold));
    EXPECT_EQ(header.SymbolFont().Name(), "Wingdings");
    EXPECT_EQ(header.SymbolFont().Height(), -35);
    EXPECT_EQ(header.SymbolFont().Color(), clHighlightText);
    EXPECT_TRUE(header.Gradient().Active());
    EXPECT_FALSE(header.BufferedDraw);

    // The geometry settles only after the dialog is shown and its events are processed; the header
    // must then start at the dialog's top-left corner and span its full width, 60 pixels high for
    // most dialogs and 45 for CompareSelect.
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(header.geometry(), QRect(0, 0, dialog->width(), c.Height));
    // ComputeLayout decides whether the picture is placed; the table expects it only for
    // ProjectOptions, ProjectManager, FTPAccount and FTPManager.
    const TExgWizardHeader::Layout layout = header.ComputeLayout();
    EXPECT_EQ(layout.ShowsGlyph, c.Glyph);

    // When ZENTU_RENDER_DIR is set and non-empty, the grabbed dialog is saved there for
    // inspection, named after the case, e.g. header-Export.png.
    const QImage picture = dialog->grab().toImage();
    if (const QByteArray dir = qgetenv("ZENTU_RENDER_DIR"); !dir.isEmpty())
        picture.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("header-%1.png").arg(c.Dialog)));
    // The caption is drawn; with a picture, the picture's place is not blank.
    const QColor window = ToQColor(clWindow);
    // Counts the pixels of area, edges included, whose colour differs from the window colour; any
    // count above zero means something was painted there.
    const auto inkIn = [&](const QRect& area) {
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += picture.pixelColor(x, y) != window;
        return ink;
    };
    // QRect(20, 8, 80, 12) covers x 20–99 and y 8–19, which lies inside the header because the
    // header starts at (0,0) and is at least 45 pixels high.
    EXPECT_GT(inkIn(QRect(20, 8, 80, 12)), 0);
    if (c.Glyph) {
        // The picture's area is the header glyph's own size placed at the position ComputeLayout
        // chose.
        const QImage& glyph = header.Glyph();
        EXPECT_GT(inkIn(QRect(layout.GlyphPos.X, layout.GlyphPos.Y, glyph.width(), glyph.height())), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogHeadersTest,
                         ::testing::Values(HeaderCase{"EnvironmentOptions", "Environment Options", 60, false},
                                           HeaderCase{"ProjectOptions", "Project:", 60, true},
                                           HeaderCase{"ProjectManager", "Project:", 60, true},
                                           HeaderCase{"Export", "Export Syntax Highlighted Code", 60, false},
                                           HeaderCase{"FTPAccount", "FTP Account:", 60, true},
                                           HeaderCase{"FTPManager", "FTP Account:", 60, true},
                                           HeaderCase{"FTPPermission", "File Access Permissions", 60, false},
                                           HeaderCase{"CompareSelect", "Select Files", 45, false}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.Dialog); });

// A picture with see-through corners and pure black inside keeps its black in the header.
TEST(DialogHeaderGlyph, BlackPixelsOfAPictureWithTransparencyStayBlack)
{
    // A 32x32 fully transparent image with an opaque 16x16 square from (8,8) to (23,23): its left
    // half, x 8–15, is black and its right half, x 16–23, is red.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            picture.setPixelColor(x, y, x < 16 ? QColor(Qt::black) : QColor(Qt::red));
    // A bare 392x60 parent with the header set to cover all of it, so nothing from a dialog
    // affects the drawing.
    QWidget parent;
    parent.resize(392, 60);
    TExgWizardHeader* header = MakeWizardHeader(&parent, "Project:");
    // The picture reaches the header through a QIcon and HeaderGlyph before SetGlyph.
    header->SetGlyph(HeaderGlyph(QIcon(QPixmap::fromImage(picture))));
    header->setGeometry(0, 0, 392, 60);
    parent.show();
    QApplication::processEvents();
    const QImage shown = header->grab().toImage();
    const TExgWizardHeader::Layout layout = header->ComputeLayout();
    ASSERT_TRUE(layout.ShowsGlyph);
    // Offsets from the glyph origin: (10,16) falls in the black half, (20,16) in the red half, and
    // (2,2) in a transparent corner, where the header's window colour must show through.
    const QPoint origin(layout.GlyphPos.X, layout.GlyphPos.Y);
    EXPECT_EQ(shown.pixelColor(origin + QPoint(10, 16)), QColor(Qt::black)) << "the black stays black";
    EXPECT_EQ(shown.pixelColor(origin + QPoint(20, 16)), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(origin + QPoint(2, 2)), ToQColor(clWindow)) << "the corners show the header";
}
