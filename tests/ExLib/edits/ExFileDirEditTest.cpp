// File-name and folder edits in a dialog: names with blanks and quotes, invalid names, dropped
// files of any length, several folders, pasted line breaks, and the dialogs behind the button
// with the events around them.

#include "ExLib/run/dialogs/ExBrowseForFolder.h"
#include "ExLib/run/edits/ExFileDirEdit.h"

#include "support/FileDialogColumns.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include "Platform/controls/Forms.h"
#include "Platform/core/Application.h"
#include "Platform/graphics/Picture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder and a form with a file-name edit and a folder edit on
// it. gtest builds the fixture afresh for every test.
struct FileEditFixture : ::testing::Test {
    TempDir temp;
    TCustomForm dialog{nullptr};
    // Members are built in declaration order, so the form exists before the two edits that are
    // handed its address.
    TExFilenameEdit* file = new TExFilenameEdit(&dialog, &dialog);
    TExDirectoryEdit* folder = new TExDirectoryEdit(&dialog, &dialog);

    FileEditFixture()
    {
        dialog.resize(400, 200);
        file->SetBounds(0, 0, 300, 21);
        // The folder edit sits 30 pixels below the file edit, so the two 21-pixel rows do not
        // overlap.
        folder->SetBounds(0, 30, 300, 21);
    }

    // Drops `names` on the edit as a drag from a file manager does.
    static void Drop(QWidget* target, const std::vector<std::string>& names)
    {
        // The mime data lives on the stack and both events point to it. That is enough because
        // sendEvent delivers each event before it returns.
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& name : names)
            urls << QUrl::fromLocalFile(QString::fromStdString(name));
        data.setUrls(urls);
        // The enter goes first, as in a real drag, so the edit sees the same order of events.
        // Whether it accepts is not checked here.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
};

} // namespace

TEST_F(FileEditFixture, NamesWithBlanksAreQuotedAndReadBackWithoutQuotes)
{
    // A name with a blank is shown in double quotes while AddQuotes is on, as it is by default
    // here. FileName strips the quotes again.
    file->SetFileName("/opt/Program Files/php/php.exe");
    EXPECT_EQ(file->Text(), "\"/opt/Program Files/php/php.exe\"");
    EXPECT_EQ(file->FileName(), "/opt/Program Files/php/php.exe");
    // With AddQuotes off, a name with blanks is stored without quotes.
    file->AddQuotes = false;
    file->SetFileName("/opt/Program Files/x");
    EXPECT_EQ(file->Text(), "/opt/Program Files/x");
}

TEST_F(FileEditFixture, ATypedPathWithBlanksIsNotCutAtItsFirstBlank)
{
    // Typed text gets no quotes, yet FileName still returns it whole, blanks included.
    QTest::keyClicks(file, "/home/me/My Files/x");
    EXPECT_EQ(file->FileName(), "/home/me/My Files/x");
    // A quoted text is read as a command line: its first item.
    file->SetText("\"/home/me/My Files/x\" -f y");
    EXPECT_EQ(file->FileName(), "/home/me/My Files/x");
    // A text of blanks only reads back as an empty file name.
    file->SetText("   ");
    EXPECT_EQ(file->FileName(), "");
}

TEST_F(FileEditFixture, AnInvalidNameIsRefusedAndAnEmptyOneClears)
{
    file->SetText("kept");
    // The '?' makes the name invalid, so SetFileName throws EComboEditError and the earlier text
    // stays. FAIL marks the test if nothing is thrown.
    try {
        file->SetFileName("a?b");
        FAIL() << "no exception";
    } catch (const EComboEditError& e) {
        EXPECT_EQ(e.Message(), "Invalid file name - a?b");
    }
    EXPECT_EQ(file->Text(), "kept");
    // An empty name is not refused as invalid; it clears the edit.
    file->SetFileName("");
    EXPECT_EQ(file->Text(), "");
}

TEST_F(FileEditFixture, AnExistingFolderReadsWithATrailingSeparatorOnlyWithQuotes)
{
    // temp.Path() names an existing folder. With quotes on, FileName appends '/', so /tmp/x reads
    // as /tmp/x/. With AddQuotes off it comes back unchanged.
    file->SetText(temp.Path());
    EXPECT_EQ(file->FileName(), temp.Path() + "/");
    file->AddQuotes = false;
    EXPECT_EQ(file->FileName(), temp.Path());
}

TEST_F(FileEditFixture, DroppedFilesFillTheEditWholeAndAMultiSelectEditListsThemAll)
{
    // 300 'n's plus ".txt" make a 304-character name. It is only a name and is never written to
    // disk, but the drop must still carry it whole.
    const std::string longName = temp.Path() + "/" + std::string(300, 'n') + ".txt";
    const std::vector<std::string> names = {temp.Write("a.gif", "x"), temp.Write("b.gif", "x"), longName};
    int drops = 0;
    file->OnDropFiles = [&](TObject*) { ++drops; };
    // Without multi-select, only the first dropped name is taken and the dialog's file list stays
    // empty.
    Drop(file, {longName, names[0]});
    EXPECT_EQ(file->FileName(), longName);
    EXPECT_EQ(file->Dialog().Files.Count(), 0);
    // With ofAllowMultiSelect, the edit shows the first name and Dialog().Files holds all three in
    // drop order, so the long name is at index 2.
    file->SetDialogOptions({ofHideReadOnly, ofAllowMultiSelect, ofPathMustExist, ofFileMustExist});
    Drop(file, names);
    EXPECT_EQ(file->FileName(), names[0]);
    ASSERT_EQ(file->Dialog().Files.Count(), 3);
    EXPECT_EQ(file->Dialog().Files[2], longName);
    // Each drop raised OnDropFiles once, whatever the number of names it carried.
    EXPECT_EQ(drops, 2);

    // A folder edit takes the folder of a dropped file, and only the first name.
    folder->MultipleDirs = true;
    // Even with MultipleDirs set, the folder edit takes only the folder of the first file, with a
    // trailing '/'.
    Drop(folder, names);
    EXPECT_EQ(folder->Text(), temp.Path() + "/");
}

// The find-in-files folder edit takes no paste: neither a dropped text nor the X11 selection
// gets in, while dropped files still do.
TEST_F(FileEditFixture, AnEditWithoutPasteTakesNoDroppedTextNorTheSelectionButStillDroppedFiles)
{
    // An empty command set leaves the folder edit without paste.
    folder->SetClipboardCommands({});
    folder->SetText("typed");
    QMimeData data;
    data.setText("/dropped/text");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(folder, &enter);
    // A text drag is refused already at the enter. The drop sent anyway leaves the typed text
    // alone.
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(folder, &drop);
    EXPECT_EQ(folder->Text(), "typed");

    QDir(QString::fromStdString(temp.Path())).mkpath("files");
    // Dropped files are not a paste. The dropped folder replaces the text, without the trailing
    // '/' that a dropped file's folder gets above.
    Drop(folder, {temp.File("files")});
    EXPECT_EQ(folder->Text(), temp.File("files"));

    // The middle-click paste can only be checked where a selection clipboard exists. Elsewhere the
    // test ends here, after the checks above have run.
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "no X11 selection on this platform";
    QApplication::clipboard()->setText("/selected", QClipboard::Selection);
    dialog.show();
    // A plain line edit would paste the selection on a middle click; here the text must stay as
    // the dropped folder.
    QTest::mouseClick(folder, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(folder->Text(), temp.File("files"));
}

TEST_F(FileEditFixture, APastedLineBreakCutsTheTextAndChangesItOnce)
{
    std::vector<std::string> changes;
    // Both edits run the same paste through their shared base type, and changes is cleared so each
    // edit is counted on its own.
    for (TExFileDirEdit* edit : std::vector<TExFileDirEdit*>{file, folder}) {
        changes.clear();
        edit->OnChange = [&](TObject* sender) { changes.push_back(static_cast<TExFileDirEdit*>(sender)->Text()); };
        // "a\r\nb" is cut at the line break to "a", and OnChange fires once, with the final text
        // only.
        QApplication::clipboard()->setText("a\r\nb");
        edit->Perform(WM_PASTE);
        EXPECT_EQ(edit->Text(), "a");
        EXPECT_EQ(changes, std::vector<std::string>{"a"});
    }
}

TEST_F(FileEditFixture, AFolderEditCollectsSeveralFolders)
{
    QDir(QString::fromStdString(temp.Path())).mkpath("a");
    QDir(QString::fromStdString(temp.Path())).mkpath("b");
    // dkWin32 is the default kind, and it opens the TExBrowseWindow that is checked below.
    EXPECT_EQ(folder->DialogKind, TDirDialogKind::dkWin32);
    folder->MultipleDirs = true;
    folder->SetText(temp.File("a"));
    // InnerButtonClick runs the browser modally, so the check is queued first. The zero-delay
    // timer fires inside the dialog's own event loop, while the dialog is the active modal widget.
    // An ASSERT there returns only from the lambda.
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<TExBrowseWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->SelectedPath(), temp.File("a"));
        EXPECT_TRUE(window->HasNewFolderButton()); // sdAllowCreate: the new style
        // With MultipleDirs, choosing b appends it after a with ';', and the folder chosen last
        // becomes InitialDir.
        EXPECT_TRUE(window->SelectPath(temp.File("b")));
        window->Confirm();
    });
    folder->InnerButtonClick();
    EXPECT_EQ(folder->Text(), temp.File("a") + ";" + temp.File("b"));
    EXPECT_EQ(folder->InitialDir, temp.File("b"));
    EXPECT_EQ(folder->LongFormText(), temp.File("a") + ";" + temp.File("b"));

    // A text that names no existing folder starts the browser at the root.
    folder->SetText(temp.File("missing"));
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<TExBrowseWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->SelectedPath(), "/");
        // Rejecting the browser keeps the text as it was, missing folder included.
        window->reject();
    });
    folder->InnerButtonClick();
    EXPECT_EQ(folder->Text(), temp.File("missing"));
}

TEST_F(FileEditFixture, TheSelectDirectoryDialogFollowsTheDialogOptions)
{
    struct Case {
        TSelectDirOpts Options;
        int Answer;          // to the question whether to make the folder (0: not asked)
        bool Taken;          // the typed folder that does not exist is taken
        bool Made;           // and made
    };
    // In each row, the folder typed into the dialog never exists beforehand. For example, with
    // sdAllowCreate and sdPrompt, the answer IDNO refuses it: the box stays open and the text
    // stays temp.Path().
    const std::vector<Case> cases = {
        {{}, 0, false, false},
        {{sdAllowCreate}, 0, true, false},
        {{sdAllowCreate, sdPerformCreate}, 0, true, true},
        {{sdAllowCreate, sdPrompt}, IDNO, false, false},
        {{sdAllowCreate, sdPrompt}, IDYES, true, false},
        {{sdAllowCreate, sdPrompt, sdPerformCreate}, IDYES, true, true},
    };
    // The message-box hook belongs to the whole application, so it is saved here and put back
    // after the loop.
    const auto savedHook = Application()->MessageBoxHook;
    // dkLib makes the button open a TExSelectDirectoryDialog rather than the browse window.
    folder->DialogKind = TDirDialogKind::dkLib;
    int n = 0;
    for (const Case& c : cases) {
        // The pre-increment gives each case its own name, new1 to new6, so a folder made by one
        // case cannot already exist for the next.
        const std::string missing = temp.File("new" + std::to_string(++n));
        folder->DialogOptions = c.Options;
        folder->SetText(temp.Path());
        int asked = 0;
        // The hook stands in for the question box and answers with c.Answer. For rows whose Answer
        // is 0 it must not be called at all, which asked checks.
        Application()->MessageBoxHook = [&](const TMessageBoxRequest& request) {
            ++asked;
            EXPECT_EQ(request.Text, "The specified directory does not exist. Create it?");
            return c.Answer;
        };
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto* box = dynamic_cast<TExSelectDirectoryDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Without sdAllowCreate no folder can be made in the dialog either.
            EXPECT_EQ(box->testOption(QFileDialog::ReadOnly), !c.Options.Contains(sdAllowCreate)) << n;
            // Without sdAllowCreate nothing is selected or accepted; the box stays open and is
            // rejected below.
            if (c.Options.Contains(sdAllowCreate)) {
                box->selectFile(QString::fromStdString(missing));
                box->accept();
            }
            // A refused accept leaves the box visible, and that visibility is what the row's Taken
            // flag is checked against.
            stayedOpen = box->isVisible();
            if (stayedOpen)
                box->reject();
        });
        folder->InnerButtonClick();
        EXPECT_EQ(asked, c.Answer != 0 ? 1 : 0) << n;
        EXPECT_EQ(stayedOpen, !c.Taken) << n;
        // The text becomes the new folder only when it was taken; otherwise it stays the starting
        // folder.
        EXPECT_EQ(folder->Text(), c.Taken ? missing : temp.Path()) << n;
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(missing)), c.Made) << n;
    }
    Application()->MessageBoxHook = savedHook;
}

TEST_F(FileEditFixture, TheEventsAroundTheDialogMayCancelOrChangeTheResult)
{
    int opened = 0;
    // OnBeforeDialog receives the current text and can veto: setting action to false means no
    // dialog is shown.
    folder->OnBeforeDialog = [&](TObject*, std::string& name, bool& action) {
        EXPECT_EQ(name, "typed");
        action = false;
    };
    folder->SetText("typed");
    // If a dialog opened despite the veto, the timer counts it and closes it, so the test cannot
    // hang.
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget()) {
            ++opened;
            QApplication::activeModalWidget()->close();
        }
    });
    folder->InnerButtonClick();
    // processEvents runs the queued timer, because no modal loop has run it.
    QApplication::processEvents();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(folder->Text(), "typed");

    // The file dialog: the chosen name, quoted, unless the after-event discards it.
    const std::string chosen = temp.Write("with blank.php", "x");
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->selectFile(QString::fromStdString(chosen));
        // accept is invoked directly, so the result is taken while the timer call is still
        // running.
        QMetaObject::invokeMethod(box, "accept", Qt::DirectConnection);
    });
    std::string reported;
    // OnAfterDialog sees the chosen name without quotes and with action true. Leaving action as it
    // is keeps the result.
    file->OnAfterDialog = [&](TObject*, std::string& name, bool& action) {
        reported = name;
        EXPECT_TRUE(action);
    };
    file->SetText(temp.File("start.php"));
    file->InnerButtonClick();
    EXPECT_EQ(reported, chosen);
    // The name has a blank, so it is stored quoted. InitialDir becomes the starting text's folder
    // with a trailing '/'.
    EXPECT_EQ(file->Text(), "\"" + chosen + "\"");
    EXPECT_EQ(file->Dialog().InitialDir, temp.Path() + "/");
}

TEST_F(FileEditFixture, TheFileDialogShowsSizesTypesAndDatesWhole)
{
    // A long name, a large file and a small one give the name, size and type columns texts of
    // quite different widths to fit.
    temp.Write("a-file-with-a-rather-long-name.php", std::string(415000, 'x'));
    temp.Write("small.css", std::string(405, 'x'));
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The scope guard rejects the dialog on every way out of the lambda, an early ASSERT
        // return included, so the modal loop always ends.
        const auto close = qScopeGuard([box] { box->reject(); });
        auto* view = box->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        // The file model fills asynchronously, so this waits until both written files are listed.
        ASSERT_TRUE(WaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }, 10000));
        // processEvents lets the view lay out its rows before their columns are measured.
        QApplication::processEvents();
        ExpectColumnsShowTextsWhole(*view, view->model()->rowCount(view->rootIndex()));
        checked = true;
    });
    file->SetText(temp.File("start.php"));
    file->InnerButtonClick();
    EXPECT_TRUE(checked);
}

TEST_F(FileEditFixture, APictureDialogShowsThePictureOfTheCurrentFile)
{
    // Registering bmp lets the picture dialogs recognise the file; it is unregistered at the end
    // of the test.
    TPicture::RegisterFileFormat("bmp", "Bitmaps", BitmapClassInfo());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string picture = temp.File("red.bmp");
    ASSERT_TRUE(red.save(QString::fromStdString(picture), "BMP"));
    const std::string text = temp.Write("notes.txt", "not a picture");

    struct Case {
        TFileDialogKind Kind;
        bool Preview;
    };
    // Both picture kinds must have a preview label. The plain open kind must have none, so all
    // three of its flags stay false.
    for (const Case& c : {Case{TFileDialogKind::dkOpenPicture, true}, Case{TFileDialogKind::dkSavePicture, true},
                          Case{TFileDialogKind::dkOpen, false}}) {
        file->SetDialogKind(c.Kind);
        file->SetText(picture);
        bool shown = false;
        bool cleared = false;
        bool found = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* preview = box->findChild<QLabel*>("picturePreview");
            found = preview != nullptr;
            auto* list = box->findChild<QListView*>("listView");
            if (preview && list) {
                // The user clicks a file in the dialog's list.
                const auto click = [&](const QString& name) {
                    QModelIndex index;
                    // The list fills asynchronously, so the wait repeats until a row with the name
                    // exists and has a non-empty rectangle. Only then can the click land on it.
                    const bool listed = QTest::qWaitFor([&] {
                        const QAbstractItemModel* model = list->model();
                        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                            if (model->index(row, 0, list->rootIndex()).data().toString() == name)
                                index = model->index(row, 0, list->rootIndex());
                        return index.isValid() && !list->visualRect(index).isEmpty();
                    });
                    EXPECT_TRUE(listed) << name.toStdString();
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                };
                click("red.bmp");
                // The red picture, at its own size, in the middle of the preview.
                shown = QTest::qWaitFor([&] {
                    const QImage image = preview->grab().toImage();
                    return QColor(image.pixel(image.width() / 2, image.height() / 2)) == QColor(Qt::red);
                });
                click("notes.txt");
                // Choosing a text file must empty the label's pixmap rather than keep the previous
                // picture.
                cleared = QTest::qWaitFor([&] { return preview->pixmap().isNull(); });
            }
            // Rejecting ends the modal loop in every case, including when no preview was found.
            box->reject();
        });
        file->InnerButtonClick();
        EXPECT_EQ(found, c.Preview) << static_cast<int>(c.Kind);
        EXPECT_EQ(shown, c.Preview);
        EXPECT_EQ(cleared, c.Preview) << "a file that is no picture shows none";
    }
    TPicture::UnregisterGraphicClass(BitmapClassInfo());
}

TEST(FileFilters, PipeSeparatedPairsBecomeNameFilters)
{
    // Each "description|patterns" pair becomes "description (patterns)", with ';' between patterns
    // turned into a blank. An empty filter string gives no filters.
    EXPECT_EQ(NameFiltersOf("All Web Graphics|*.jpg;*.gif|PHP.INI|*.ini"),
              (QStringList{"All Web Graphics (*.jpg *.gif)", "PHP.INI (*.ini)"}));
    EXPECT_TRUE(NameFiltersOf("").isEmpty());
}
