// The image insert dialog: relative paths, the tag it builds and inserts, and the preview.

#include "experts/zuGraphicExpertForm.h"

#include "src/run/ShellTestSupport.h"

#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/edits/ExSpinEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include <cstdlib>

#include <sys/stat.h>

namespace {

// Sample pictures for the image format tests; each test here copies what it needs into its work
// folder.
const std::string Corpus = ZENTU_TEST_SOURCE_DIR "/../imageformats/corpus/files/";

// A document path, a picture path, and the text expected from the function under test.
struct TPathCase {
    const char* Document;
    const char* Image;
    const char* Expected;
};

TEST(GraphicExpert, RelativePaths)
{
    const TPathCase cases[] = {
        {"/site/pages/index.php", "/site/images/logo.png", "../images/logo.png"},
        {"/site/index.php", "/site/logo.png", "logo.png"},
        {"/site/a/b/index.php", "/other/x.gif", "../../../other/x.gif"},
        // paths are compared with their letter case
        {"/Site/index.php", "/site/logo.png", "../site/logo.png"},
        // an untitled document has no folder to start from
        {"Untitled1.php", "/pics/a.gif", "/pics/a.gif"},
    };
    // Each path is taken from the document's folder: from /site/pages, the picture
    // /site/images/logo.png is one folder up and then down into images.
    for (const TPathCase& c : cases)
        EXPECT_EQ(RelativeImagePath(c.Document, c.Image), c.Expected) << c.Document << " " << c.Image;
    // The alternate text is the picture's file name without its folders.
    EXPECT_EQ(AltTextOf("../images/logo.png"), "logo.png");
}

TEST(GraphicExpert, SourceNeverNamesAFileSystemPath)
{
    const TPathCase cases[] = {
        {"/site/pages/index.php", "/site/images/logo.png", "../images/logo.png"},
        // what the box holds that is not a path from the root stays as typed
        {"/site/index.php", "images/logo.png", "images/logo.png"},
        {"/site/index.php", "http://example.com/a.png", "http://example.com/a.png"},
        // a document without a folder gets a URL that says the picture is a local file
        {"Untitled1.php", "/pics/a b.gif", "file:///pics/a%20b.gif"},
        {"", "/pics/a.gif", "file:///pics/a.gif"},
    };
    // Unlike RelativeImagePath, a document that is untitled or has no name gets a file URL with
    // the blank percent-encoded, while a relative path or a web address passes through unchanged.
    for (const TPathCase& c : cases)
        EXPECT_EQ(ImageSourceFor(c.Document, c.Image), c.Expected) << c.Document << " " << c.Image;
    // Quotes around a chosen name are dropped along with its folders, leaving the name with its
    // blank.
    EXPECT_EQ(AltTextOf("\"/a b/c d.png\""), "c d.png");
}

// Values is filled in field order: source, width, height, border, hspace, vspace, alternate text
// and align; Lower picks lower-case tag and attribute names.
struct TTagCase {
    const char* Name;
    TImageTagValues Values;
    bool Lower;
    const char* Expected;
};

TEST(GraphicExpert, TagAttributesInOrder)
{
    const TTagCase cases[] = {
        {"Plain", {"../images/logo.png", 120, 60, 0, 0, 0, "logo.png", ""}, true,
         "<img src=\"../images/logo.png\" width=\"120\" height=\"60\" border=\"0\" alt=\"logo.png\">"},
        {"SpacingAndAlign", {"a.gif", 1, 2, 3, 5, 0, "a", "middle"}, true,
         "<img src=\"a.gif\" width=\"1\" height=\"2\" border=\"3\" alt=\"a\" hspace=\"5\" align=\"middle\">"},
        {"Vertical", {"a.gif", 1, 2, 0, 0, 4, "a", ""}, true,
         "<img src=\"a.gif\" width=\"1\" height=\"2\" border=\"0\" alt=\"a\" vspace=\"4\">"},
        {"UpperCase", {"Pics\\Logo.PNG", 1, 2, 0, 0, 0, "Logo", "top"}, false,
         "<IMG SRC=\"Pics/Logo.PNG\" WIDTH=\"1\" HEIGHT=\"2\" BORDER=\"0\" ALT=\"Logo\" ALIGN=\"top\">"},
        // the source and the alternate text are data, never markup
        {"Escaped", {"a&b\"c.png", 1, 1, 0, 0, 0, "x\" onerror=\"alert(1)<b>", ""}, true,
         "<img src=\"a&amp;b&quot;c.png\" width=\"1\" height=\"1\" border=\"0\" "
         "alt=\"x&quot; onerror=&quot;alert(1)&lt;b&gt;\">"},
        // a size of 0 was never read from a picture: the browser's own size stands
        {"NoSize", {"a.gif", 0, 0, 0, 0, 0, "a", ""}, true, "<img src=\"a.gif\" border=\"0\" alt=\"a\">"},
        {"WidthOnly", {"a.gif", 7, 0, 0, 0, 0, "a", ""}, true,
         "<img src=\"a.gif\" width=\"7\" border=\"0\" alt=\"a\">"},
    };
    // Attributes keep a fixed order; hspace, vspace and align appear only when not 0 or empty, and
    // in UpperCase the backslash in the source becomes a slash.
    for (const TTagCase& c : cases)
        EXPECT_EQ(BuildImageTag(c.Values, c.Lower), c.Expected) << c.Name;
}

struct GraphicExpertDialog : ShellTest {};

// Trailing line breaks are dropped so the inserted tag can be compared whole, whatever line end
// the document ends with.
std::string TextOf(const TCodeEditorForm& document)
{
    std::string text = document.Editor()->GetAllText();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST_F(GraphicExpertDialog, PreviewsAndInsertsTheTagReplacingTheSelection)
{
    Start();
    // The picture lies in work/images and the document in work/pages, so the box should show one
    // folder up.
    const std::string image = Dir.Write("work/images/tiled.tif", ReadWholeFile(Corpus + "rgb-tiled.tif"));
    TCodeEditorForm* document = Open(WriteWork("pages/index.php", "<p>old</p>"));
    document->Editor()->SelectAllText();
    TGraphicExpertForm dialog(document, Form.get());
    // Setting the box's text reads the picture at once: its 37 x 23 size, its file name as
    // alternate text and the preview all follow, and the box switches to the relative path.
    dialog.FileNameEdit->SetText(image);
    EXPECT_EQ(dialog.FileNameEdit->Text(), "../images/tiled.tif");
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 37);
    EXPECT_EQ(dialog.HeightEdit->IntValue(), 23);
    EXPECT_EQ(dialog.AltText->text().toStdString(), "tiled.tif");
    ASSERT_TRUE(dialog.Preview->pixmap().toImage().width() == 37);
    dialog.HSpaceEdit->SetIntValue(5);
    dialog.AlignEdit->setCurrentText(QStringLiteral("middle"));
    // Tag case comes from this callback, here forced to lower case.
    dialog.LowerCaseTags = [] { return true; };
    // Inserting replaces the whole selected old text with the tag and accepts the dialog.
    dialog.DoInsertImage();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TextOf(*document), "<img src=\"../images/tiled.tif\" width=\"37\" height=\"23\" border=\"0\" "
                                          "alt=\"tiled.tif\" hspace=\"5\" align=\"middle\">");
}

TEST_F(GraphicExpertDialog, EachReaderAndThePlatformPreviewThroughContent)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("index.php", ""));
    // A GIF, a PNG and a TIFF, each 37 pixels wide; with the picture beside the document the box
    // holds just its name.
    for (const char* name : {"palette200.gif", "rgba8.png", "bilevel-g3.tif"}) {
        TGraphicExpertForm dialog(document, Form.get());
        dialog.FileNameEdit->SetText(WriteWork(name, ReadWholeFile(Corpus + name)));
        EXPECT_EQ(dialog.WidthEdit->IntValue(), 37) << name;
        EXPECT_EQ(dialog.FileNameEdit->Text(), name);
    }
    // a JPEG named .png is neither detected nor loadable by its extension: nothing changes
    QImage jpeg(4, 3, QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    ASSERT_TRUE(jpeg.save(QString::fromStdString(Work("photo.jpg")), "JPEG"));
    QFile::copy(QString::fromStdString(Work("photo.jpg")), QString::fromStdString(Work("photo.png")));
    TGraphicExpertForm dialog(document, Form.get());
    dialog.FileNameEdit->SetText(Work("photo.png"));
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 0);
    EXPECT_EQ(dialog.AltText->text().toStdString(), "");
    // the same JPEG by its own extension previews through the platform's JPEG class
    dialog.FileNameEdit->SetText(Work("photo.jpg"));
    // The 4 x 3 image saved above gives width 4.
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 4);
    EXPECT_EQ(dialog.AltText->text().toStdString(), "photo.jpg");
}

TEST_F(GraphicExpertDialog, APictureThatCannotBeReadLeavesTheDialogAsItWasWithoutAMessage)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("pages/index.php", ""));
    const std::string good = WriteWork("images/logo.png", ReadWholeFile(Corpus + "rgb8.png"));
    const std::string refused = WriteWork("images/fax.tif", ReadWholeFile(Corpus + "bilevel-g4.unsupported.tif"));
    TGraphicExpertForm dialog(document, Form.get());
    dialog.show();
    dialog.FileNameEdit->SetText(good);
    ASSERT_EQ(dialog.WidthEdit->IntValue(), 37);
    const int height = dialog.HeightEdit->IntValue();
    // Texts of the visible labels while the good picture is loaded, so any message the refused
    // picture adds would show as a difference.
    const std::vector<QString> labelsBefore = [&] {
        std::vector<QString> texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible())
                texts.push_back(label->text());
        return texts;
    }();
    // The user's own alternate text must survive the failed read as well.
    dialog.AltText->setText(QStringLiteral("typed by the user"));
    dialog.FileNameEdit->SetText(refused);
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 37);
    EXPECT_EQ(dialog.HeightEdit->IntValue(), height);
    EXPECT_EQ(dialog.AltText->text().toStdString(), "typed by the user");
    EXPECT_FALSE(dialog.Preview->pixmap().isNull());
    // The last good picture stays loaded, not just its preview.
    EXPECT_NE(dialog.Picture.Graphic(), nullptr);
    std::vector<QString> labelsAfter;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible())
            labelsAfter.push_back(label->text());
    EXPECT_EQ(labelsAfter, labelsBefore) << "no message appears";
    // OK inserts the named file, from the document's folder, with what the dialog holds
    dialog.LowerCaseTags = [] { return true; };
    // OK is found by its text, mnemonic ampersand included, and clicked with the mouse as a user
    // would.
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "&OK")
            ok = button;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // The source names the refused file, but the width, height and alternate text are those the
    // dialog still holds from before.
    EXPECT_EQ(TextOf(*document), "<img src=\"../images/fax.tif\" width=\"37\" height=\"" + std::to_string(height) +
                                     "\" border=\"0\" alt=\"typed by the user\">");
}

TEST_F(GraphicExpertDialog, APipeIsPassedOverWithoutWaitingForAWriter)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("index.php", ""));
    const std::string pipe = Work("picture.png");
    // A named pipe under a picture's name: opening it for reading waits for a writer, so the test
    // would hang if the dialog tried to read it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    TGraphicExpertForm dialog(document, Form.get());
    dialog.FileNameEdit->SetText(pipe);
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 0);
    EXPECT_EQ(dialog.AltText->text().toStdString(), "");
    // The box keeps the full path as given, where a readable picture would be shown relative to
    // the document.
    EXPECT_EQ(dialog.FileNameEdit->Text(), pipe);
}

// The picture box has a flat button, no clipboard commands, and quotes a chosen name that holds
// a blank; the quotes stay out of the tag.
TEST_F(GraphicExpertDialog, AChosenNameWithABlankIsQuotedInTheBoxButNotInTheTag)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("pages/index.php", ""));
    const std::string unreadable = WriteWork("images/my fax.tif", ReadWholeFile(Corpus + "bilevel-g4.unsupported.tif"));
    TGraphicExpertForm dialog(document, Form.get());
    EXPECT_TRUE(dialog.FileNameEdit->ButtonFlat());
    EXPECT_TRUE(dialog.FileNameEdit->ClipboardCommands().Empty());
    dialog.FileNameEdit->DropFiles({unreadable});
    // The box shows the full path in quotes, while FileName gives the same name without them.
    EXPECT_EQ(dialog.FileNameEdit->Text(), "\"" + unreadable + "\"");
    EXPECT_EQ(dialog.FileNameEdit->FileName(), unreadable);
    dialog.LowerCaseTags = [] { return true; };
    dialog.DoInsertImage();
    // The tag uses the unquoted name relative to the document, has no size because none was read,
    // and carries an empty alternate text.
    EXPECT_EQ(TextOf(*document), "<img src=\"../images/my fax.tif\" border=\"0\" alt=\"\">");

    // a picture that can be read shows its path from the document's folder, unquoted
    const std::string readable = WriteWork("images/my logo.png", ReadWholeFile(Corpus + "rgb8.png"));
    TGraphicExpertForm again(document, Form.get());
    again.FileNameEdit->DropFiles({readable});
    EXPECT_EQ(again.FileNameEdit->Text(), "../images/my logo.png");
    EXPECT_EQ(again.AltText->text().toStdString(), "my logo.png");
    // Only when ZENTU_SHOTS names a folder is the dialog shown and a picture of it saved there as
    // insert-image.png.
    if (const char* folder = std::getenv("ZENTU_SHOTS")) {
        again.show();
        again.grab().save(QString::fromUtf8(folder) + QStringLiteral("/insert-image.png"));
    }
}

TEST_F(GraphicExpertDialog, TypingAPathPreviewsThePicture)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("index.php", ""));
    const std::string image = WriteWork("logo.png", ReadWholeFile(Corpus + "rgb8-interlaced.png"));
    TGraphicExpertForm dialog(document, Form.get());
    dialog.show();
    // Typed key by key, the full path still gets read, and the box then shows it relative to the
    // document.
    QTest::keyClicks(dialog.FileNameEdit, QString::fromStdString(image));
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 37);
    EXPECT_EQ(dialog.FileNameEdit->Text(), "logo.png");
}

TEST_F(GraphicExpertDialog, TypingAtAnOrdinaryPaceKeepsEveryKey)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("pages/index.php", ""));
    const std::string image = WriteWork("images/photo-of-the-site.png", ReadWholeFile(Corpus + "rgb8.png"));
    // Two more files in the same folder, one sharing the photo- prefix, give the completion list
    // names to offer while the path is typed.
    WriteWork("images/photo-other.png", "x");
    WriteWork("images/picture.png", "x");
    TGraphicExpertForm dialog(document, Form.get());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.FileNameEdit->setFocus();
    // why: the completion list opens and closes between keys typed at this pace
    QTest::keyClicks(dialog.FileNameEdit, QString::fromStdString(image), Qt::NoModifier, 40);
    // Every key reached the box: the whole path arrived, is shown relative to pages, and the
    // picture was read.
    EXPECT_EQ(dialog.FileNameEdit->Text(), "../images/photo-of-the-site.png");
    EXPECT_EQ(dialog.WidthEdit->IntValue(), 37);
}

TEST_F(GraphicExpertDialog, InsertImageCommandOpensTheDialogAndCancelInsertsNothing)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("index.php", "text"));
    bool shown = false;
    // ModalHook runs in place of showing the dialog: it records whether the dialog is the image
    // dialog and answers Rejected, as Cancel would.
    Form->ModalHook = [&](QDialog& dialog) {
        shown = dynamic_cast<TGraphicExpertForm*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(Form->acInsertGraphics->isEnabled());
    Form->acInsertGraphics->trigger();
    EXPECT_TRUE(shown);
    // A rejected dialog leaves the document's text untouched.
    EXPECT_EQ(TextOf(*document), "text");
}

} // namespace
