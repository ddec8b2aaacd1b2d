// Saving a document: the file's own line breaks kept under each line-ending setting, backup
// copies, Save As, and new documents that must never be written over a file of the same name
// elsewhere.

#include "src/run/ShellTestSupport.h"

#include "Platform/files/FileNames.h"

#include <QDir>

namespace {

struct DocumentSave : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
    }
    // Opens the file, appends a line at the end of the text and saves it.
    TCodeEditorForm* EditAndSave(const std::string& path, const std::string& added = "x")
    {
        TCodeEditorForm* document = Open(path);
        TSrcEdit& editor = *document->Editor();
        const int last = editor.Lines().Count();
        editor.SetCaretCoord(MakeBufferCoord(static_cast<int>(editor.Lines().Get(last - 1).size()) + 1, last));
        Type(added);
        EXPECT_TRUE(editor.ContentModified());
        // The false argument asks for no forced backup, so a backup copy is made only when the
        // Backup settings ask for one.
        EXPECT_TRUE(document->SaveDocument(false));
        return document;
    }
};

} // namespace

TEST_F(DocumentSave, KeepsTheFilesOwnLineBreaksWhateverTheSetting)
{
    struct Case {
        const char* Mode;
        const char* Original;
        const char* Saved;
    };
    // Mode is the General/LineEnding value in effect. Saved is always the original bytes with the
    // typed "x" appended, so no setting rewrites a break the file already had.
    const std::vector<Case> cases = {
        {"0", "a\r\nb\r\n", "a\r\nb\r\nx"},
        {"1", "a\r\nb\r\n", "a\r\nb\r\nx"},
        {"2", "a\nb\n", "a\nb\nx"},
        {"0", "a\rb\r", "a\rb\rx"},
        // Mixed line ends stay mixed.
        {"0", "a\nb\rc\r\n", "a\nb\rc\r\nx"},
        {"1", "a\nb\rc\r\n", "a\nb\rc\r\nx"},
        // No line break after the last line stays so.
        {"1", "one", "onex"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LineEnding ") + c.Mode + " on " + c.Original);
        Setting("General", "LineEnding", c.Mode);
        // Each case writes its own file (f0.php, f1.php, ...), so no case reopens a path that an
        // earlier case saved.
        const std::string path = WriteWork("f" + std::to_string(n++) + ".php", c.Original);
        TCodeEditorForm* document = EditAndSave(path);
        EXPECT_EQ(ReadWholeFile(path), c.Saved);
        EXPECT_FALSE(document->Editor()->ContentModified());
        // The document was just saved, so closing it asks no question. Each case then starts with
        // no document open.
        Close(document);
    }
}

TEST_F(DocumentSave, WithoutALineEndingSettingANewDocumentGetsLinuxLineBreaks)
{
    // An edit that is taken back still marks the document modified, so the save writes.
    const std::string lf = WriteWork("lf.php", "<?php\necho 1;\n");
    TCodeEditorForm* document = Open(lf);
    Type("x");
    QTest::keyClick(document->Editor(), Qt::Key_Backspace);
    ASSERT_TRUE(document->Editor()->ContentModified());
    ASSERT_TRUE(document->SaveDocument(false));
    // No LineEnding setting was written in this test, yet the LF breaks survive the save. An
    // existing file is written with its own breaks, not a default.
    EXPECT_EQ(ReadWholeFile(lf), "<?php\necho 1;\n") << "an LF file saved unchanged keeps its bytes";

    // The template has CR LF breaks; the new document takes the setting's.
    TCodeEditorForm* created = Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
    ASSERT_NE(created, nullptr);
    Type("x");
    // A document made from the template has no file yet, so its save goes through the Save As
    // dialog, which this answers with new.php.
    AnswerNextFileDialog(Work("new.php"));
    ASSERT_TRUE(created->SaveDocument(false));
    // The template's CR LF breaks come out as LF, and the typed "x" stands before the first line
    // because the caret starts at the top of the new document.
    EXPECT_EQ(ReadWholeFile(Work("new.php")), "x<?php\necho 'new';\n?>\n");
}

TEST_F(DocumentSave, BackupCopyHoldsTheFormerBytesBesideTheFile)
{
    Setting("Backup", "BackupLocalFiles", "1");
    Setting("General", "LineEnding", "0");
    const std::string path = WriteWork("index.php", "old\r\n");
    EditAndSave(path, "new");
    // The backup takes the file's name with "~" placed after its first dot, in the file's own
    // folder.
    EXPECT_EQ(ReadWholeFile(Work("index.~php")), "old\r\n");
    EXPECT_EQ(ReadWholeFile(path), "old\r\nnew");

    // A second save replaces the older backup.
    Type("2");
    ASSERT_TRUE(Form->ActiveEditorForm()->SaveDocument(false));
    // The backup now holds what the first save wrote, not the original "old\r\n". Each save copies
    // the bytes on disk just before writing.
    EXPECT_EQ(ReadWholeFile(Work("index.~php")), "old\r\nnew");
}

TEST_F(DocumentSave, BackupNamesSplitTheNameAtItsFirstDot)
{
    struct Case {
        const char* File;
        const char* Folder;
        const char* Backup;
    };
    // BackupFileName splits at the first dot: "jquery.min.js" becomes "jquery.~min.js". A name
    // with no dot gets ".~" in front, and ".htaccess" splits at its leading dot. An empty folder
    // keeps the backup beside the file, and a folder with or without a trailing slash gives the
    // same path.
    for (const Case& c : std::vector<Case>{{"/site/index.php", "", "/site/index.~php"},
                                           {"/site/jquery.min.js", "", "/site/jquery.~min.js"},
                                           {"/site/Makefile", "", "/site/.~Makefile"},
                                           {"/site/.htaccess", "", "/site/.~htaccess"},
                                           {"/site/index.php", "/backups", "/backups/index.~php"},
                                           {"/site/index.php", "/backups/", "/backups/index.~php"}}) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(BackupFileName(c.File, c.Folder), c.Backup);
    }
}

TEST_F(DocumentSave, BackupGoesToTheBackupFolderWhenTheSettingsSaySo)
{
    // Writing a file inside backups makes the folder exist before the save.
    Dir.Write("backups/.keep", "");
    Setting("Backup", "BackupLocalFiles", "1");
    Setting("Backup", "UseBackupPath", "1");
    Setting("Backup", "LocalBackupPath", Dir.File("backups"));
    const std::string path = WriteWork("style.css", "a {}\n");
    EditAndSave(path);
    EXPECT_EQ(ReadWholeFile(Dir.File("backups/style.~css")), "a {}\n");
    // With UseBackupPath set, nothing is left beside the file itself.
    EXPECT_FALSE(FileExists(Work("style.~css")));
}

TEST_F(DocumentSave, AForcedBackupIsMadeWithoutTheSettingAndAFailedOneDoesNotStopTheSave)
{
    const std::string path = WriteWork("a.php", "1");
    TCodeEditorForm* document = Open(path);
    Type("2");
    // The forced backup is made although BackupLocalFiles was never set.
    ASSERT_TRUE(document->SaveDocument(true));
    EXPECT_EQ(ReadWholeFile(Work("a.~php")), "1");

    Setting("Backup", "UseBackupPath", "1");
    Setting("Backup", "LocalBackupPath", Dir.File("no/such/folder"));
    Type("3");
    // The backup folder does not exist, so the backup cannot be made, yet SaveDocument still
    // succeeds.
    ASSERT_TRUE(document->SaveDocument(true));
    // "1" was typed over with "2" at its start and then "3" after the "2", giving "231". The save
    // went through without its backup.
    EXPECT_EQ(ReadWholeFile(path), "231");
}

TEST_F(DocumentSave, SavingAnUnchangedDocumentWritesNothing)
{
    Setting("Backup", "BackupLocalFiles", "1");
    const std::string path = WriteWork("same.php", "a\nb\n");
    TCodeEditorForm* document = Open(path);
    // SaveDocument returns true for an unmodified document even though it writes no bytes and
    // makes no backup.
    ASSERT_TRUE(document->SaveDocument(false));
    EXPECT_EQ(ReadWholeFile(path), "a\nb\n") << "LF kept: nothing was written";
    EXPECT_FALSE(FileExists(Work("same.~php")));
}

TEST_F(DocumentSave, SaveAsWritesTheNewFileAndTheDocumentFollowsIt)
{
    // LineEnding 1 is set, but the CR LF file keeps CR LF through Save As, as the check on
    // style.css shows.
    Setting("General", "LineEnding", "1");
    const std::string path = WriteWork("notes.txt", "a\r\nb");
    TCodeEditorForm* document = Open(path);
    // A .txt document has no highlighter. After Save As to a .css name it takes the CSS one, and
    // the status bar's fourth panel names it.
    EXPECT_EQ(document->Editor()->Highlighter(), nullptr);
    Type("z");
    AnswerNextFileDialog(Work("style.css"));
    ASSERT_TRUE(document->SaveDocumentAs());
    ASSERT_EQ(FileDialogs.size(), 1u);
    EXPECT_EQ(FileDialogs[0].FileName, "notes.txt");
    // The dialog is preset with the document's own name and the folder it came from.
    EXPECT_EQ(FileDialogs[0].InitialDir, Work(""));
    EXPECT_EQ(ReadWholeFile(Work("style.css")), "za\r\nb") << "the file's own line breaks";
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb") << "the old file is left alone";
    EXPECT_EQ(document->FileName(), Work("style.css"));
    EXPECT_EQ(document->Editor()->Highlighter(), reinterpret_cast<TSrcCustomHighlighter*>(Module->CSS));
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"style.css"});
    EXPECT_FALSE(document->Editor()->ContentModified());
    EXPECT_EQ(Form->StatusPanel(3), "CSS");
}

// A name typed without an extension is saved as a PHP file; one with an extension as typed.
TEST_F(DocumentSave, SaveAsGivesANameWithoutExtensionThePHPExtension)
{
    const struct {
        const char* Typed;
        const char* Saved;
    } cases[] = {
        {"page", "page.php"},
        {"style.css", "style.css"},
        {"v1.2/Makefile", "v1.2/Makefile.php"}, // a dot in a folder is no extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // The folder v1.2 must exist for the third case to be written into it.
        ForceDirectories(Work("v1.2"));
        TCodeEditorForm* document = Open(WriteWork("source.txt", "text"));
        Type("z");
        AnswerNextFileDialog(Work(c.Typed));
        ASSERT_TRUE(document->SaveDocumentAs());
        EXPECT_EQ(document->FileName(), Work(c.Saved));
        EXPECT_EQ(ReadWholeFile(Work(c.Saved)), "ztext");
        // Close succeeds without a question because Save As left the document unmodified. The next
        // case then opens source.txt afresh.
        EXPECT_TRUE(Close(document));
    }
}

TEST_F(DocumentSave, CancellingSaveAsChangesNothing)
{
    const std::string path = WriteWork("keep.php", "k");
    TCodeEditorForm* document = Open(path);
    Type("1");
    // An empty answer is a cancelled dialog.
    AnswerNextFileDialog("");
    EXPECT_FALSE(document->SaveDocumentAs());
    EXPECT_EQ(document->FileName(), path);
    EXPECT_TRUE(document->Editor()->ContentModified());
    EXPECT_EQ(ReadWholeFile(path), "k");
}

TEST_F(DocumentSave, ANewDocumentNeverWritesOverAFileOfItsNameInTheCurrentFolder)
{
    // The current folder holds a file named like the next untitled document.
    const std::string bystander = WriteWork("Untitled0.php", "precious");
    const QString oldCurrent = QDir::currentPath();
    // With the working folder set to Work, a relative write of the untitled name would land on the
    // bystander file.
    QDir::setCurrent(QString::fromStdString(Work("")));
    TCodeEditorForm* document = Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
    ASSERT_NE(document, nullptr);
    // A new document carries only its bare untitled name and no file, so its save must ask for a
    // name.
    EXPECT_EQ(document->FileName(), "Untitled0.php");
    EXPECT_FALSE(document->HasFile());
    Type("x");
    AnswerNextFileDialog("");
    EXPECT_FALSE(document->SaveDocument(false)) << "a new document asks for its name";
    QDir::setCurrent(oldCurrent);
    EXPECT_EQ(ReadWholeFile(bystander), "precious");
    // Only one dialog is shown, so the save asked for a name instead of writing anywhere on its
    // own.
    EXPECT_EQ(FileDialogs.size(), 1u);
}

TEST_F(DocumentSave, UndoHistoryIsDroppedAfterASaveOnlyWhenTheSettingSaysSo)
{
    const std::string path = WriteWork("u.php", "");
    TCodeEditorForm* document = Open(path);
    Type("ab");
    ASSERT_TRUE(document->SaveDocument(false));
    // By default the undo history survives a save.
    EXPECT_TRUE(document->Editor()->UndoAvailable());
    Setting("Editor", "UndoAfterSave", "0");
    Type("c");
    // UndoAfterSave is read when the save happens, so the open document drops its history without
    // any call to apply the settings.
    ASSERT_TRUE(document->SaveDocument(false));
    EXPECT_FALSE(document->Editor()->UndoAvailable());
}
