// Documents of 8-bit files: the letters shown as in a UTF-8 file, typed text saved in the file's
// encoding (also after Save As and a reload), a character it cannot hold refused with a message
// and nothing written, and the backup copy and the run copy holding the bytes they should.

#include "src/run/ShellTestSupport.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"

#include <QImage>

#include <string>

namespace {

struct DocumentEncoding : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
    }
    // The first row of the editor's text area, drawn with the caret on the second line.
    QImage FirstRow(const std::string& path)
    {
        TCodeEditorForm* document = Open(path);
        TSrcEdit& editor = *document->Editor();
        editor.SetCaretCoord(MakeBufferCoord(1, 2));
        QApplication::processEvents();
        const QImage image = editor.viewport()->grab().toImage();
        const QImage row = image.copy(editor.GutterWidth(), 0, image.width() - editor.GutterWidth(), editor.LineHeight());
        Close(document);
        return row;
    }
    void CtrlS() { QTest::keyClick(Form->ActiveEditor(), Qt::Key_S, Qt::ControlModifier); }
};

} // namespace

TEST_F(DocumentEncoding, ALatin1FileShowsItsLettersAsTheSameFileInUTF8Does)
{
    const QImage latin1 = FirstRow(WriteWork("latin1.php", "<?php $caf\xE9 = '\x93na\xEFve\x94';\n\n"));
    const QImage utf8 = FirstRow(WriteWork("utf8.php", "<?php $caf\xC3\xA9 = '\xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D';\n\n"));
    const QImage replaced = FirstRow(WriteWork("replaced.php", "<?php $caf\xEF\xBF\xBD = '\xEF\xBF\xBDna\xEF\xBF\xBDve\xEF\xBF\xBD';\n\n"));
    ASSERT_FALSE(latin1.isNull());
    EXPECT_EQ(latin1, utf8);
    EXPECT_NE(utf8, replaced) << "the letters draw otherwise than replacement cells";
}

TEST_F(DocumentEncoding, TypedLettersAreSavedInTheFilesEncodingAlsoUnderANewName)
{
    const std::string original = "<?php\r\n// \xA9 Fran\xE7ois\r\necho '\x80 5';\n";
    const std::string path = WriteWork("page.php", original);
    TCodeEditorForm* document = Open(path);
    EXPECT_EQ(document->Editor()->Lines().Get(1), "// \xC2\xA9 Fran\xC3\xA7ois");
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 3));
    Type("\xC3\xA9\xE2\x82\xAC ");
    CtrlS();
    EXPECT_FALSE(document->Editor()->ContentModified());
    EXPECT_EQ(ReadWholeFile(path), "<?php\r\n// \xA9 Fran\xE7ois\r\n\xE9\x80 echo '\x80 5';\n");

    // Save As keeps the encoding, and so does the document under its new name.
    AnswerNextFileDialog(Work("copy.php"));
    ASSERT_TRUE(document->SaveDocumentAs());
    EXPECT_EQ(ReadWholeFile(Work("copy.php")), ReadWholeFile(path));
    Type("\xC3\xBC");
    CtrlS();
    EXPECT_EQ(ReadWholeFile(Work("copy.php")), "<?php\r\n// \xA9 Fran\xE7ois\r\n\xE9\x80 \xFC" "echo '\x80 5';\n");
}

TEST_F(DocumentEncoding, ACharacterTheFileCannotHoldIsRefusedWithAMessageAndNothingIsWritten)
{
    Setting("Backup", "BackupLocalFiles", "1");
    const std::string original = "caf\xE9\nline two\n";
    const std::string path = WriteWork("menu.php", original);
    TCodeEditorForm* document = Open(path);
    document->Editor()->SetCaretCoord(MakeBufferCoord(5, 2));
    Type("\xE2\x82\xB9"); // the rupee sign
    Answers.push_back(IDOK);
    CtrlS();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Caption, "Zentu");
    EXPECT_EQ(Questions[0].Text, "Cannot save \"" + path +
                                     "\". The character \"\xE2\x82\xB9\" (U+20B9) in line 2 cannot be stored in "
                                     "Windows-1252, the file's 8-bit encoding.");
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_FALSE(FileExists(Work("menu.~php"))) << "no backup copy for a save that writes nothing";
    EXPECT_TRUE(document->Editor()->ContentModified());
    EXPECT_EQ(StdStr(document->windowTitle()), path + "*");

    // The same under another name: the new file is not made.
    AnswerNextFileDialog(Work("other.php"));
    Answers.push_back(IDOK);
    Form->acSaveAs->trigger();
    ASSERT_EQ(Questions.size(), 2u);
    EXPECT_TRUE(Questions[1].Text.starts_with("Cannot save \"" + Work("other.php") + "\".")) << Questions[1].Text;
    EXPECT_FALSE(FileExists(Work("other.php")));
    EXPECT_EQ(document->FileName(), path);

    // Taken out again, the text saves.
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_Backspace);
    CtrlS();
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_FALSE(document->Editor()->ContentModified());
}

TEST_F(DocumentEncoding, UTF8AndAsciiFilesTakeTypedLettersAsUTF8)
{
    for (const std::string& original : {std::string("<?php echo 1;\n"), std::string("\xEF\xBB\xBF<?php\n"),
                                        std::string("caf\xC3\xA9\n"), std::string()}) {
        SCOPED_TRACE(original);
        const std::string path = WriteWork("u.php", original);
        TCodeEditorForm* document = Open(path);
        QTest::keyClick(document->Editor(), Qt::Key_End, Qt::ControlModifier);
        Type("\xC3\xA9\xE2\x82\xB9");
        CtrlS();
        EXPECT_EQ(ReadWholeFile(path), original + "\xC3\xA9\xE2\x82\xB9");
        Close(document);
    }
}

TEST_F(DocumentEncoding, BackupCopyReloadAndRunCopyKeepTheFilesOwnBytes)
{
    Setting("Backup", "BackupLocalFiles", "1");
    Setting("General", "Reload", "1");
    const std::string original = "<?php echo 'caf\xE9';\n";
    const std::string path = WriteWork("shop.php", original);
    TCodeEditorForm* document = Open(path);
    Type("\xC3\xBC");
    CtrlS();
    EXPECT_EQ(ReadWholeFile(Work("shop.~php")), original) << "the backup holds the file's former bytes";
    EXPECT_EQ(ReadWholeFile(path), "\xFC" + original);

    // Changed by another program, the file is loaded again as 8-bit.
    Touch(path, "<?php echo 'na\xEFve \x93x\x94';\n", 10);
    Form->ApplicationActivate();
    EXPECT_EQ(document->Editor()->Lines().Get(0), "<?php echo 'na\xC3\xAFve \xE2\x80\x9Cx\xE2\x80\x9D';");
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
    Type("\xC3\xA9");
    CtrlS();
    EXPECT_EQ(ReadWholeFile(path), "\xE9<?php echo 'na\xEFve \x93x\x94';\n");

    // What a run of the modified document reads is what the file would hold.
    Type("\xC3\xB1");
    EXPECT_EQ(document->FileText(), "\xE9\xF1<?php echo 'na\xEFve \x93x\x94';\n");
}
