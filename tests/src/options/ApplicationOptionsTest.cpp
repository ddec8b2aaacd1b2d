// The application options: each page shows its stored values and Apply writes them back; the
// live changes of the highlighting and key map pages and their undoing by Cancel; the key map
// round trip; auto-correction items; and the file associations page.

#include "src/run/ShellTestSupport.h"
#include "src/settings/RewriteCount.h"

#include "options/zuApplicationOptionsForm.h"
#include "options/zuFileAssociations.h"

#include "code/zuCodeInsight.h"

#include "SrcEdit/Source/autocorrect/SrcEditAutoCorrect.h"
#include "SrcEdit/Source/commands/SrcEditKeyCmds.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterSql.h"

#include "ExLib/run/colors/ExOfficeColorButton.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/lists/ExComboBox.h"
#include "ExLib/run/lists/ExImageComboBox.h"
#include "ExLib/run/lists/ExListBox.h"
#include "ExLib/run/lists/ExTextListBox.h"
#include "ExLib/run/panels/ExPageControl.h"
#include "ExLib/run/panels/ExStaticText.h"

#include "Platform/controls/Keys.h"
#include "Platform/core/DateTime.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/Colors.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/text/TextUtils.h"
#include "support/ScopedEnvironment.h"
#include "utility/UclDateUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace {

// Adds helpers to ShellTest for opening the options dialog over the main form and for reading back
// what it stored.
struct ApplicationOptionsTest : ShellTest {
    // Each call builds a new dialog, so a Dialog() after Apply shows the values read back from the
    // settings.
    std::unique_ptr<TApplicationOptionsForm> Dialog() { return std::make_unique<TApplicationOptionsForm>(Form.get()); }
    std::string Stored(const std::string& section, const std::string& key) const
    {
        // "(missing)" tells an absent key apart from a stored empty string.
        return SettingsFile->ReadString(section, key, "(missing)");
    }
    std::string Bytes(const std::string& name) const
    {
        // "(no file)" tells a file that was never written apart from an empty one.
        return FileExists(UserFile(name)) ? ReadWholeFile(UserFile(name)) : std::string("(no file)");
    }
    // Searches the highlighter's attributes in order by name and returns the first match, or
    // nullptr when none has that name.
    static TSrcHighlighterAttributes* Attribute(TSrcCustomHighlighter& highlighter, const std::string& name)
    {
        for (int i = 0; i < highlighter.AttriCount(); ++i)
            if (highlighter.AttriByIndex(i)->Name() == name)
                return highlighter.AttriByIndex(i);
        return nullptr;
    }
    // Chooses a scheme and an element of the highlighting page by their names.
    static void Choose(TApplicationOptionsForm& form, const std::string& scheme, const std::string& element)
    {
        // A failed ASSERT here returns only from this helper; the calling test carries on.
        const int schemeIndex = form.cmbxScheme->Items().IndexOf(scheme);
        ASSERT_GE(schemeIndex, 0) << scheme;
        form.cmbxScheme->SetItemIndex(schemeIndex);
        const int elementIndex = form.lbElements->Items().IndexOf(element);
        ASSERT_GE(elementIndex, 0) << element;
        form.lbElements->SetItemIndex(elementIndex);
    }
    // Chooses a command on the key map page.
    static void ChooseCommand(TApplicationOptionsForm& form, TAction* action)
    {
        // The category is chosen first; then the command rows are made current one by one until
        // ChosenCommand is the action.
        form.lbCategories->SetItemIndex(form.lbCategories->Items().IndexOf(ActionCategory(*action)));
        for (int i = 0; i < form.lvCommands->topLevelItemCount(); ++i) {
            form.lvCommands->setCurrentItem(form.lvCommands->topLevelItem(i));
            if (form.ChosenCommand() == action)
                return;
        }
        // ADD_FAILURE marks the test failed without leaving it, as ASSERT would.
        ADD_FAILURE() << "no command " << action->Name();
    }
    std::vector<std::string> Corrections(const TApplicationOptionsForm& form) const
    {
        // Each correction row is read back as "replace=with", so whole lists compare at once.
        std::vector<std::string> rows;
        for (int i = 0; i < form.lvCorrections->topLevelItemCount(); ++i)
            rows.push_back(StdStr(form.lvCorrections->topLevelItem(i)->text(0)) + "=" +
                           StdStr(form.lvCorrections->topLevelItem(i)->text(1)));
        return rows;
    }
};

} // namespace

TEST_F(ApplicationOptionsTest, TheTreeChoosesThePageAndTheHeader)
{
    Start();
    auto form = Dialog();
    EXPECT_EQ(form->PageControl->ActivePageIndex(), 0);
    EXPECT_EQ(form->HeaderText->Caption(), "General Options");
    // Tree item 7 selects page 7, and the header follows with that page's name.
    form->SectionTree->setCurrentItem(form->SectionTree->topLevelItem(7));
    EXPECT_EQ(form->PageControl->ActivePageIndex(), 7);
    EXPECT_EQ(form->HeaderText->Caption(), "Key Mapping");
    EXPECT_EQ(form->SectionTree->topLevelItemCount(), 9);
}

// The header line shows the page's name in its middle, both ways; the pages lie 3 pixels inside
// the page control's frame; a long element name can be scrolled into view.
TEST_F(ApplicationOptionsTest, TheHeaderIsCentredAndThePagesSitThreePixelsInsideTheFrame)
{
    Start();
    auto form = Dialog();
    form->show();
    QApplication::processEvents();
    // The pixel in the middle of row 1 is taken as the header's background. Every other colour
    // found more than 2 pixels from the edges counts as text, and its bounding box's middle must
    // lie within 2 pixels of the header's middle.
    const QImage header = form->HeaderText->grab().toImage();
    const QColor shadow = QColor(header.pixel(header.width() / 2, 1));
    int left = header.width(), right = -1, top = header.height(), bottom = -1;
    for (int y = 2; y < header.height() - 2; ++y)
        for (int x = 2; x < header.width() - 2; ++x)
            if (QColor(header.pixel(x, y)) != shadow) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right stays -1 when no text pixel was found, which would make the centre checks meaningless.
    ASSERT_GE(right, 0);
    EXPECT_NEAR((left + right) / 2, header.width() / 2, 2) << "centred across";
    EXPECT_NEAR((top + bottom) / 2, header.height() / 2, 2) << "centred down";

    EXPECT_EQ(form->PageControl->ClientBorderWidth(), 3);
    EXPECT_EQ(form->PageControl->Style(), TTabStyle::tsButtons);
    EXPECT_EQ(form->PageControl->TabHeight(), 10);
    EXPECT_EQ(form->PageControl->TabWidth(), 40);
    EXPECT_FALSE(form->PageControl->HotTrack());
    const QWidget* page = form->PageControl->currentWidget();
    // A page control with default settings and hidden tabs, sized like the dialog's. Its border is
    // 4 against the dialog's 3, so the dialog's page is 1 pixel wider on each side: +2 in all.
    TExPageControl standard(nullptr, nullptr);
    standard.SetHideAllTabs(true);
    auto* sheet = new TTabSheet(nullptr);
    sheet->SetPageControl(&standard);
    standard.resize(form->PageControl->size());
    standard.show();
    QApplication::processEvents();
    EXPECT_EQ(page->width(), standard.currentWidget()->width() + 2) << "a pixel larger on each side than at 4";

    auto* elements = dynamic_cast<TExTextListBox*>(form->lbElements);
    ASSERT_NE(elements, nullptr);
    // A line of 300 'W's is wider than the list, so the horizontal scroll bar must get a range.
    elements->Items().Add(std::string(300, 'W'));
    EXPECT_GT(elements->horizontalScrollBar()->maximum(), 0) << "the widest line scrolls into view";
    // When ZENTU_SHOTS names a folder, a picture of the dialog is saved there; otherwise nothing
    // is written.
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        form->grab().save(QString::fromUtf8(folder) + QStringLiteral("/application-options.png"));
}

// The line-ending choice shows each entry with its picture (1 to 3 of the dialog's list) before
// its text; the picture in the field follows the choice.
TEST_F(ApplicationOptionsTest, TheLineEndingChoicesShowTheirPictures)
{
    Start();
    auto form = Dialog();
    TExImageComboBox& combo = *form->cmbxLineEnding;
    ASSERT_NE(combo.Images(), nullptr);
    EXPECT_EQ(combo.Images(), form->ImageList1.get());
    EXPECT_EQ(combo.Images()->Count(), 4);
    ASSERT_EQ(combo.Items().Count(), 3);
    const char* const texts[] = {"CR+LF (Windows)", "LF (Unix/Linux)", "CR (Machintosh)"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(combo.Items().Items(i)->Text(), texts[i]);
        // Entry i shows picture i + 1, so picture 0 of the four in the list is not used by these
        // entries.
        EXPECT_EQ(combo.Items().Items(i)->ImageIndex(), i + 1);
        EXPECT_EQ(combo.Items().Items(i)->Indent(), 0);
    }
    EXPECT_EQ(combo.DroppedWidth(), 130);
    EXPECT_EQ(combo.maxVisibleItems(), 3);
    EXPECT_EQ(combo.ButtonStyle(), TExButtonColors::fsLighter);

    form->show();
    QApplication::processEvents();
    std::vector<QImage> pictures;
    for (int i = 0; i < 3; ++i) {
        combo.SetItemIndex(i);
        const QImage field = combo.grab().toImage();
        // The picture's place: 2 pixels in from the field's left edge, centred down.
        pictures.push_back(field.copy(QRect(2, (field.height() - 16) / 2, 20, 16)));
        int drawn = 0;
        for (int y = 0; y < pictures.back().height(); ++y)
            for (int x = 0; x < pictures.back().width(); ++x) {
                const QColor c = pictures.back().pixelColor(x, y);
                // Counts pixels whose blue is over 60 above their red. More than 8 of these is
                // taken as a picture drawn in the field.
                drawn += c.blue() > c.red() + 60 ? 1 : 0;
            }
        EXPECT_GT(drawn, 8) << texts[i] << ": no picture in the field";
    }
    // Neighbouring choices must show different pictures, so the field really follows the choice.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        combo.grab().save(QString::fromUtf8(folder) + QStringLiteral("/line-ending.png"));
}

// The registered file types are a text list that keeps its alphabetical order, whatever order
// they were stored or added in, and scrolls a long entry into view.
TEST_F(ApplicationOptionsTest, TheFileTypeListStaysAlphabeticalAndScrollsToItsWidestEntry)
{
    Start();
    // Stored out of order and with ".INC" in capitals. The list shows .html, .INC, .phtml, an
    // order that ignores case; plain byte order would put ".INC" first.
    for (const auto& [key, value] : {std::pair{"0", ".phtml"}, {"1", ".INC"}, {"2", ".html"}})
        SettingsFile->WriteString("AssociatedFileTypes", key, value);
    auto form = Dialog();
    auto* list = dynamic_cast<TExTextListBox*>(form->lbFileTypes);
    ASSERT_NE(list, nullptr);
    const auto listed = [&] {
        std::vector<std::string> items;
        for (int i = 0; i < list->Items().Count(); ++i)
            items.push_back(list->Items()[i]);
        return items;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{".html", ".INC", ".phtml"}));
    // The typed text has no dot, and the list gains ".css", placed first in the order.
    form->edExtension->setText(QStringLiteral("css"));
    form->btnAddFileType->click();
    EXPECT_EQ(listed(), (std::vector<std::string>{".css", ".html", ".INC", ".phtml"}));

    form->show();
    QApplication::processEvents();
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    form->edExtension->setText(QString(32, QLatin1Char('w')));
    form->btnAddFileType->click();
    // A 33-character entry is wider than the list's viewport, so there must be a horizontal scroll
    // range.
    EXPECT_GT(list->WidestItem(), list->viewport()->width());
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0) << "the widest entry scrolls into view";
    EXPECT_EQ(listed().back(), "." + std::string(32, 'w'));
    if (const char* folder = std::getenv("ZENTU_SHOTS")) {
        // Section 8 is the file associations page, shown only for the saved picture.
        form->SelectSection(8);
        QApplication::processEvents();
        form->grab().save(QString::fromUtf8(folder) + QStringLiteral("/file-associations.png"));
    }
}

TEST_F(ApplicationOptionsTest, GeneralOptionsAreWrittenAndReadBack)
{
    Start();
    {
        auto form = Dialog();
        // These are the values a new profile starts with.
        EXPECT_EQ(form->spedRecentItems->IntValue(), 16);
        EXPECT_EQ(form->cmbxLineEnding->ItemIndex(), 1);
        EXPECT_EQ(form->cmbxSQLDialect->ItemIndex(), 3);
        form->spedRecentItems->SetIntValue(5);
        form->cmbxLineEnding->SetItemIndex(2);
        form->cmbxReloadType->SetItemIndex(1);
        form->cmbxSQLDialect->SetItemIndex(6);
        form->cmbxTagCase->SetItemIndex(1);
        form->edDateTime->setText(QStringLiteral("yyyy-mm-dd"));
        // The sample field follows the format while it is typed, before anything is applied.
        EXPECT_EQ(StdStr(form->edSampleDateTime->text()), FormatDateTimeIso8601("yyyy-mm-dd", Now()));
        form->Apply();
    }
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"MaxMRU", "5"}, {"LineEnding", "2"}, {"Reload", "1"}, {"SQLDialect", "6"}, {"TagCase", "1"},
        {"DateTimeFormat", "yyyy-mm-dd"},
    };
    for (const auto& [key, value] : keys)
        EXPECT_EQ(Stored("General", key), value) << key;
    // Apply also hands the chosen dialect to the running SQL highlighter: index 6 is sqlIngres.
    EXPECT_EQ(Module->SQL->SQLDialect(), sqlIngres);
    auto again = Dialog();
    EXPECT_EQ(again->spedRecentItems->IntValue(), 5);
    EXPECT_EQ(again->cmbxLineEnding->ItemIndex(), 2);
    EXPECT_EQ(again->cmbxReloadType->ItemIndex(), 1);
    EXPECT_EQ(again->cmbxSQLDialect->ItemIndex(), 6);
    EXPECT_EQ(again->cmbxTagCase->ItemIndex(), 1);
    EXPECT_EQ(StdStr(again->edDateTime->text()), "yyyy-mm-dd");
}

TEST_F(ApplicationOptionsTest, ClearListEmptiesTheRecentFilesAndCancelKeepsThemEmpty)
{
    Start();
    Form->AddRecentFile(WriteWork("a.php", ""));
    auto form = Dialog();
    // Clearing acts on the main form's list at once. The reject below does not bring the file
    // back.
    form->btnClearList->click();
    EXPECT_EQ(Form->RecentFileList.Count(), 0);
    form->reject();
    EXPECT_EQ(Form->RecentFileList.Count(), 0);
}

TEST_F(ApplicationOptionsTest, EditorOptionsAreWrittenAndReadBackAndReachOpenDocuments)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("page.php", "<?php echo 1; ?>\n"));
    std::vector<bool> flipped;
    {
        auto form = Dialog();
        // All 17 editor option boxes are flipped, and the state each ends in is recorded for the
        // checks after Apply and after reopening.
        ASSERT_EQ(form->EditorOptionBoxes.size(), 17u);
        for (QCheckBox* box : form->EditorOptionBoxes) {
            box->setChecked(!box->isChecked());
            flipped.push_back(box->isChecked());
        }
        // CloseBoxes[2] is stored under "Close3": the keys count from 1. "Close1" keeps its "1".
        form->CloseBoxes[2]->setChecked(false);
        form->spedMaxUndo->SetIntValue(99);
        form->spedTabWidth->SetIntValue(4);
        form->spedLineSpacing->SetIntValue(3);
        form->spedRightMargin->SetIntValue(120);
        // The hook stands in for the font dialog. It sets the font and returns true, as if the
        // user had pressed OK.
        form->FontDialogHook = [](TFont& font) {
            font.SetName("Courier New");
            font.SetSize(10);
            return true;
        };
        form->btnFont->click();
        EXPECT_EQ(StdStr(form->btnFont->text()), "Courier New 10pt");
        form->Apply();
    }
    EXPECT_EQ(Stored("Editor", "AutoIndent"), flipped[0] ? "1" : "0");
    EXPECT_EQ(Stored("Editor", "MatchBrackets"), flipped[16] ? "1" : "0");
    EXPECT_EQ(Stored("Editor", "Close3"), "0");
    EXPECT_EQ(Stored("Editor", "Close1"), "1");
    EXPECT_EQ(Stored("Editor", "MaxUndo"), "99");
    EXPECT_EQ(Stored("Editor", "TabWidth"), "4");
    EXPECT_EQ(Stored("Editor", "LineSpacing"), "3");
    EXPECT_EQ(Stored("Editor", "RightMarginAt"), "120");
    // Only the start of the stored font text is fixed: name, then size.
    EXPECT_EQ(Stored("Editor", "Font").rfind("Courier New,10,", 0), 0u) << Stored("Editor", "Font");
    // Apply reaches the editor of a document opened before the dialog.
    EXPECT_EQ(document->Editor()->TabWidth(), 4);
    EXPECT_EQ(document->Editor()->RightEdge(), 120);
    EXPECT_EQ(document->Editor()->Font().Name(), "Courier New");
    EXPECT_EQ(document->Editor()->Font().Size(), 10);

    auto again = Dialog();
    for (size_t i = 0; i < flipped.size(); ++i)
        EXPECT_EQ(again->EditorOptionBoxes[i]->isChecked(), flipped[i]) << i;
    EXPECT_FALSE(again->CloseBoxes[2]->isChecked());
    EXPECT_EQ(again->spedMaxUndo->IntValue(), 99);
    EXPECT_EQ(StdStr(again->btnFont->text()), "Courier New 10pt");
}

// The editor font is chosen among the fixed-pitch fonts the screen has, bitmap fonts as well as
// scalable ones: the font dialog lists a fixed-pitch bitmap font and no proportional font.
TEST_F(ApplicationOptionsTest, TheEditorFontDialogListsFixedPitchBitmapFontsToo)
{
    // Writes a small bitmap font in BDF form. Its SPACING "C" marks it as a character-cell
    // (fixed-pitch) font, and it has no outlines.
    QTemporaryDir folder;
    const QString bdf = folder.filePath(QStringLiteral("mono.bdf"));
    {
        QFile file(bdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray glyphs;
        for (const auto& [name, code] : {std::pair{"space", 32}, std::pair{"A", 65}}) {
            glyphs += QByteArray("STARTCHAR ") + name + "\nENCODING " + QByteArray::number(code) +
                      "\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -1\nBITMAP\n";
            for (int row = 0; row < 8; ++row)
                glyphs += code == 32 || row == 7 ? "00\n" : "F8\n";
            glyphs += "ENDCHAR\n";
        }
        file.write("STARTFONT 2.1\nFONT -misc-zentu bitmap mono-medium-r-normal--8-80-75-75-c-60-iso10646-1\n"
                   "SIZE 8 75 75\nFONTBOUNDINGBOX 6 8 0 -1\nSTARTPROPERTIES 4\nFAMILY_NAME \"Zentu Bitmap Mono\"\n"
                   "SPACING \"C\"\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 2\n" +
                   glyphs + "ENDFONT\n");
    }
    // The font is added for this process only. TRemoveFont's destructor removes it when the test
    // ends, also after a failed ASSERT.
    const int font = QFontDatabase::addApplicationFont(bdf);
    ASSERT_GE(font, 0);
    const struct TRemoveFont {
        int Id;
        ~TRemoveFont() { QFontDatabase::removeApplicationFont(Id); }
    } removeFont{font};
    const QString bitmap = QStringLiteral("Zentu Bitmap Mono");
    // These checks confirm that Qt sees the font as bitmap and fixed-pitch, which the rest of the
    // test relies on.
    ASSERT_FALSE(QFontDatabase::isScalable(bitmap));
    ASSERT_TRUE(QFontDatabase::isFixedPitch(bitmap));

    Start();
    auto form = Dialog();
    QStringList listed;
    bool shown = false;
    // The zero timer fires while the font dialog opened by the click below is up. It copies the
    // family list and rejects the dialog so the click returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFontDialog*>(window); dialog && dialog->isVisible()) {
                shown = true;
                const QList<QListView*> lists = dialog->findChildren<QListView*>();
                // The first list is the families'.
                if (!lists.isEmpty())
                    for (int row = 0; row < lists.first()->model()->rowCount(); ++row)
                        listed << lists.first()->model()->index(row, 0).data().toString();
                dialog->reject();
            }
    });
    form->btnFont->click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(listed.contains(bitmap)) << StdStr(listed.join(QLatin1Char(',')));
    // A proportional family must not be offered for the editor.
    EXPECT_FALSE(listed.contains(QStringLiteral("DejaVu Sans"))) << "fixed pitch only";
}

TEST_F(ApplicationOptionsTest, CodeInsightIsWrittenAndTheDelayReachesBothPopUps)
{
    Start();
    {
        auto form = Dialog();
        // The delay slider starts at the parameter pop-up's current timer interval.
        EXPECT_EQ(form->tbDelay->value(), Module->CodeInsight->ParameterProposal->TimerInterval());
        for (QCheckBox* box : {form->cbCodeCompletion, form->cbParameterHints, form->cbHTMLCompletion,
                               form->cbCSSCompletion, form->cbDisplayDescription})
            box->setChecked(false);
        form->cbCSSCompletion->setChecked(true);
        // 760 is put on the nearest step, 800, before anything is stored.
        form->tbDelay->setValue(760); // the track bar moves in steps of 100 ms
        EXPECT_EQ(form->tbDelay->value(), 800);
        form->Apply();
    }
    EXPECT_EQ(Stored("CodeInsight", "CodeCompletion"), "0");
    EXPECT_EQ(Stored("CodeInsight", "ParameterHints"), "0");
    EXPECT_EQ(Stored("CodeInsight", "HTMLCompletion"), "0");
    EXPECT_EQ(Stored("CodeInsight", "CSSCompletion"), "1");
    EXPECT_EQ(Stored("CodeInsight", "DisplayDescription"), "0");
    EXPECT_EQ(Stored("CodeInsight", "Delay"), "800");
    // Both pop-ups get the one delay.
    EXPECT_EQ(Module->CodeInsight->CompletionProposal->TimerInterval(), 800);
    EXPECT_EQ(Module->CodeInsight->ParameterProposal->TimerInterval(), 800);
    auto again = Dialog();
    EXPECT_FALSE(again->cbCodeCompletion->isChecked());
    EXPECT_TRUE(again->cbCSSCompletion->isChecked());
}

TEST_F(ApplicationOptionsTest, BackupOptionsShowTheirStoredValuesAndDefaults)
{
    // Written before Start, so the dialog shows a stored value next to defaults for the rest.
    Setting("Backup", "UseBackupPath", "1");
    Start();
    {
        auto form = Dialog();
        EXPECT_TRUE(form->cbUseBackupPath->isChecked());
        EXPECT_FALSE(form->cbBackupLocalFiles->isChecked());
        EXPECT_EQ(StdStr(form->edBackupPath->text()), "");
        // The save interval stays disabled until automatic saving is checked.
        EXPECT_EQ(form->spedSaveInterval->IntValue(), 1);
        EXPECT_FALSE(form->spedSaveInterval->isEnabled());
        EXPECT_TRUE(form->cbNoAutoSaveFTP->isChecked());
        form->cbAutomaticSave->setChecked(true);
        EXPECT_TRUE(form->spedSaveInterval->isEnabled());
        form->spedSaveInterval->SetIntValue(75);
        // 75 is above the interval's upper bound and is stored as 60.
        EXPECT_EQ(form->spedSaveInterval->IntValue(), 60);
        form->cbBackupLocalFiles->setChecked(true);
        form->cbNoAutoSaveUntitled->setChecked(false);
        form->edBackupPath->setText(QStr(Work("")));
        form->Apply();
    }
    EXPECT_EQ(Stored("Backup", "AutomaticSave"), "1");
    EXPECT_EQ(Stored("Backup", "SaveInterval"), "60");
    EXPECT_EQ(Stored("Backup", "BackupLocalFiles"), "1");
    EXPECT_EQ(Stored("Backup", "UseBackupPath"), "1");
    EXPECT_EQ(Stored("Backup", "DisableAutoSaveUntitled"), "0");
    EXPECT_EQ(Stored("Backup", "DisableAutoSaveFTP"), "1");
    EXPECT_EQ(Stored("Backup", "LocalBackupPath"), Work(""));
    auto again = Dialog();
    EXPECT_TRUE(again->cbAutomaticSave->isChecked());
    EXPECT_EQ(again->spedSaveInterval->IntValue(), 60);
}

TEST_F(ApplicationOptionsTest, EveryColourButtonNamesItsAutomaticChoiceAndHidesIt)
{
    Start();
    auto form = Dialog();
    // The seven appearance buttons plus the highlighter foreground and background buttons make 9.
    std::vector<TExOfficeColorButton*> buttons(std::begin(form->AppearanceButtons), std::end(form->AppearanceButtons));
    buttons.push_back(form->btnForeground);
    buttons.push_back(form->btnBackground);
    ASSERT_EQ(buttons.size(), 9u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        ASSERT_NE(buttons[i], nullptr) << i;
        EXPECT_EQ(buttons[i]->Properties().AutoCaption(), "Automatic") << i;
        EXPECT_FALSE(buttons[i]->Properties().ShowAutoButton()) << i;
        EXPECT_EQ(buttons[i]->Properties().OtherCaption(), "More...") << i;
    }
}

TEST_F(ApplicationOptionsTest, EditorColoursBecomeTheModulesAndAnUncheckedActiveLineStoresNone)
{
    // The stored text reads as the colour 0x00E0FFFF, which the active line button shows on
    // opening.
    Setting("Editor", "ActiveLineBG", "$00E0FFFF");
    Start();
    TCodeEditorForm* document = Open(WriteWork("page.php", "<?php ?>\n"));
    {
        auto form = Dialog();
        EXPECT_TRUE(form->cbActiveLine->isChecked());
        EXPECT_EQ(form->AppearanceButtons[6]->SelectedColor(), static_cast<TColor>(0x00E0FFFF));
        // Button 2 shows the default bookmark background, which Apply writes as BookmarkBG below.
        EXPECT_EQ(form->AppearanceButtons[2]->SelectedColor(), static_cast<TColor>(0x00FF0000));
        form->AppearanceButtons[0]->SetSelectedColor(clYellow);
        form->AppearanceButtons[5]->SetSelectedColor(clRed);
        // With the box unchecked, Apply stores clNone for the active line whatever colour its
        // button holds.
        form->cbActiveLine->setChecked(false);
        form->Apply();
    }
    EXPECT_EQ(Module->SelectionBG, clYellow);
    EXPECT_EQ(Module->MatchedLineFG, clRed);
    EXPECT_EQ(Module->ActiveLineBG, clNone);
    EXPECT_EQ(Stored("Editor", "SelectionBG"), ColorText(clYellow));
    EXPECT_EQ(Stored("Editor", "ActiveLineBG"), ColorText(clNone));
    EXPECT_EQ(Stored("Editor", "BookmarkBG"), ColorText(0x00FF0000));
    EXPECT_EQ(document->Editor()->SelectedColor().Background(), clYellow);
    auto again = Dialog();
    EXPECT_FALSE(again->cbActiveLine->isChecked());
}

TEST_F(ApplicationOptionsTest, ApplyWithoutTouchingHighlightingKeysOrAssociationsWritesNoneOfThem)
{
    // The XDG variables point the desktop-association files into the test folder, so the checks
    // below can tell that nothing was written there.
    Dir.Write("xdg/.keep", "");
    ScopedEnvironment data("XDG_DATA_HOME", Dir.File("xdg/data"));
    ScopedEnvironment config("XDG_CONFIG_HOME", Dir.File("xdg/config"));
    Start();
    auto form = Dialog();
    form->Apply();
    // Apply with nothing changed writes neither the highlighter sections, the association list,
    // the key map nor any association files.
    EXPECT_FALSE(SettingsFile->SectionExists("PHP"));
    EXPECT_FALSE(SettingsFile->SectionExists("PHP_HTML_XML_CSS_JS"));
    EXPECT_FALSE(SettingsFile->SectionExists("AssociatedFileTypes"));
    EXPECT_EQ(Bytes("keymap.dat"), "(no file)");
    EXPECT_FALSE(FileExists(Dir.File("xdg/config/mimeapps.list")));
    EXPECT_FALSE(FileExists(Dir.File("xdg/data/applications/zentu.desktop")));
}

TEST_F(ApplicationOptionsTest, TheSchemeListNamesEveryHighlighterInComponentOrder)
{
    Start();
    auto form = Dialog();
    // Ten schemes. The first is the multi-language highlighter, and the next is the PHP
    // highlighter's title.
    EXPECT_EQ(form->cmbxScheme->Items().Count(), 10);
    EXPECT_EQ(form->cmbxScheme->Items()[0], "PHP+HTML+XML+CSS+JS");
    EXPECT_EQ(form->cmbxScheme->Items()[1], Module->PHP->GetLanguageTitle());
    // The multi-language highlighter lists its schemes and previews nothing.
    EXPECT_EQ(form->lbElements->Items().Count(), 5);
    EXPECT_EQ(form->lbElements->Items()[1], "PHP Marker");
    EXPECT_EQ(form->Preview->Highlighter(), nullptr);
    EXPECT_EQ(form->ChosenAttribute(), Module->PHP_HTML_XML_CSS_JS->Schemes().SchemeAt(0)->MarkerAttri());
    form->cmbxScheme->SetItemIndex(1);
    EXPECT_EQ(form->Preview->Highlighter(), reinterpret_cast<TSrcCustomHighlighter*>(Module->PHP));
    EXPECT_FALSE(form->Preview->Lines().Count() == 0);
    // The extensions box shows the chosen highlighter's filter.
    EXPECT_EQ(StdStr(form->edExtensions->text()), Module->PHP->DefaultFilter());
    EXPECT_EQ(form->lbElements->Items().Count(), Module->PHP->AttriCount());
}

// On a first start the preview draws the sample text of each scheme in that scheme's colours;
// the multi-language highlighter, which has no sample of its own, leaves it empty.
TEST_F(ApplicationOptionsTest, OnAFreshProfileThePreviewDrawsTheSampleTextOfTheChosenScheme)
{
    Start();
    auto form = Dialog();
    form->SelectSection(4);
    form->show();
    // The window must be on screen for the grabs below to hold drawn pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TSrcEdit& preview = *form->Preview;
    for (int i = 0; i < form->cmbxScheme->Items().Count(); ++i) {
        form->cmbxScheme->SetItemIndex(i);
        SCOPED_TRACE(form->cmbxScheme->Items()[i]);
        // Forces drawing of the newly chosen scheme before the grab.
        preview.viewport()->repaint();
        const QImage shown = preview.viewport()->grab().toImage();
        // The colours drawn in the text area, right of the gutter.
        std::map<QRgb, int> drawn;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = preview.GutterWidth() + 2; x < shown.width(); ++x)
                ++drawn[shown.pixel(x, y)];
        const QRgb background = std::max_element(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first;
        int textPixels = 0;
        for (const auto& [colour, count] : drawn)
            if (colour != background)
                textPixels += count;
        TSrcCustomHighlighter* chosen = form->ChosenHighlighter();
        if (chosen == Module->PHP_HTML_XML_CSS_JS) {
            // With no sample, fewer than 2 pixels per row may differ from the background, which is
            // at most the right margin's line.
            EXPECT_LT(textPixels, shown.height() * 2) << "at most the right margin's line";
            continue;
        }
        // More than 400 non-background pixels means sample text was drawn.
        EXPECT_GT(textPixels, 400);
        // Colours of the scheme's tokens other than the plain text's.
        const std::set<QRgb> plain = {ToQColor(clWindowText).rgb(), ToQColor(preview.Font().Color()).rgb()};
        std::set<QRgb> tokenColours;
        for (int a = 0; a < chosen->AttriCount(); ++a) {
            const TColor foreground = chosen->AttriByIndex(a)->Foreground();
            const QRgb colour = ToQColor(foreground).rgb();
            // why: a few pixels of a glyph's smoothed edge may match a colour by chance.
            if (foreground != clNone && !plain.contains(colour) && drawn[colour] >= 20)
                tokenColours.insert(colour);
        }
        // At least two distinct token colours must appear, each on 20 or more pixels.
        EXPECT_GE(tokenColours.size(), 2u) << "the sample is drawn highlighted";
    }
}

// The element list is 165 wide and at most 160 high, cut to whole rows; a Shift+click chooses
// one element, never a range.
TEST_F(ApplicationOptionsTest, TheElementListShowsWholeRowsAndChoosesOneElement)
{
    Start();
    auto form = Dialog();
    form->SelectSection(4);
    form->show();
    form->cmbxScheme->SetItemIndex(1);
    QApplication::processEvents();
    TExTextListBox& elements = *form->lbElements;
    ASSERT_GT(elements.Items().Count(), 5);
    // The list's inside height must be a whole number of rows, between 160 - row and 160 high.
    // With rows of 16 and a 1-pixel frame, 9 rows give an inside of 144 and a height of 146.
    const int row = elements.sizeHintForRow(0);
    const int inside = elements.height() - 2 * elements.frameWidth();
    EXPECT_EQ(elements.width(), 165);
    EXPECT_LE(elements.height(), 160);
    EXPECT_GT(elements.height(), 160 - row);
    EXPECT_EQ(inside % row, 0) << "a row of " << row << " in " << inside;
    EXPECT_EQ(elements.viewport()->height() % row, 0);

    // A click on row 1, then a Shift+click on row 4, must leave only row 4 chosen, and its
    // attribute becomes the chosen one.
    QTest::mouseClick(elements.viewport(), Qt::LeftButton, {}, elements.visualRect(elements.model()->index(1, 0)).center());
    QTest::mouseClick(elements.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      elements.visualRect(elements.model()->index(4, 0)).center());
    EXPECT_EQ(elements.selectedItems().size(), 1);
    EXPECT_EQ(elements.ItemIndex(), 4);
    EXPECT_EQ(form->ChosenAttribute(), Module->PHP->AttriByIndex(4));
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        form->grab().save(QString::fromUtf8(folder) + QStringLiteral("/highlighting-elements.png"));
}

TEST_F(ApplicationOptionsTest, AColourChangeActsAtOnceAndApplyWritesEveryHighlighter)
{
    Start();
    TSrcHighlighterAttributes* comment = Attribute(*Module->PHP, "Comment");
    ASSERT_NE(comment, nullptr);
    {
        auto form = Dialog();
        Choose(*form, Module->PHP->GetLanguageTitle(), "Comment");
        // The italic box shows the chosen attribute's style on opening.
        EXPECT_EQ(form->cbItalic->isChecked(), comment->Style().Contains(fsItalic));
        // Changes reach the PHP highlighter at once, before Apply.
        form->btnForeground->SetSelectedColor(clRed);
        form->cbBold->setChecked(true);
        EXPECT_EQ(comment->Foreground(), clRed);
        EXPECT_TRUE(comment->Style().Contains(fsBold));
        EXPECT_TRUE(form->HighlightersChanged());
        // Typed extensions append to the live filter too.
        QTest::keyClicks(form->edExtensions, QStringLiteral(";*.tpl"));
        EXPECT_EQ(Module->PHP->DefaultFilter(), "*.php;*.php3;*.phtml;*.inc;*.tpl");
        // Counts rewrites of the settings file while Apply runs: all pages and highlighters must
        // reach the file in one rewrite.
        TRewriteCount rewrites(SettingsFile->FileName());
        ASSERT_TRUE(rewrites.Watching());
        form->Apply();
        EXPECT_EQ(rewrites.Count(), 1) << "every page and every highlighter reach the disk in one rewrite";
    }
    EXPECT_EQ(Stored("PHP", "Comment"), AttributeText(*comment));
    EXPECT_EQ(Stored("PHP", "Filter"), "*.php;*.php3;*.phtml;*.inc;*.tpl");
    // Python's filter is written though never touched, because Apply writes every highlighter.
    EXPECT_EQ(Stored("Python", "Filter"), "*.py");
    EXPECT_EQ(Stored("PHP_HTML_XML_CSS_JS", "PHP Marker"),
              AttributeText(*Module->PHP_HTML_XML_CSS_JS->Schemes().SchemeAt(1)->MarkerAttri()));
    // The multi-language highlighter has no Filter key of its own.
    EXPECT_EQ(Stored("PHP_HTML_XML_CSS_JS", "Filter"), "(missing)");
    // The open and save filters follow the new masks.
    EXPECT_NE(Form->OpenDialog.Filter.find("PHP Formats|*.php;*.php3;*.phtml;*.inc;*.tpl|"), std::string::npos);
}

TEST_F(ApplicationOptionsTest, EverySchemeMarkerColourIsReadBackAfterARestart)
{
    Start();
    const TSchemes& schemes = Module->PHP_HTML_XML_CSS_JS->Schemes();
    std::vector<TColor> chosen;
    {
        auto form = Dialog();
        form->cmbxScheme->SetItemIndex(0);
        for (int i = 0; i < schemes.Count(); ++i) {
            form->lbElements->SetItemIndex(i);
            // Each scheme marker gets its own colour, 0x00102030 + i, so after the restart every
            // read-back value shows which scheme it came from.
            chosen.push_back(static_cast<TColor>(0x00102030 + i));
            form->btnBackground->SetSelectedColor(chosen.back());
        }
        form->Apply();
    }
    // The last scheme's name holds "=", the fourth ends with a blank.
    EXPECT_EQ(Stored("PHP_HTML_XML_CSS_JS", "CSS within style%3D\"...\""),
              AttributeText(*schemes.SchemeAt(4)->MarkerAttri()));
    // Stop and Start make the module read the colours back from the file.
    Stop();
    Start();
    const TSchemes& reloaded = Module->PHP_HTML_XML_CSS_JS->Schemes();
    for (int i = 0; i < reloaded.Count(); ++i)
        EXPECT_EQ(reloaded.SchemeAt(i)->MarkerAttri()->Background(), chosen[static_cast<size_t>(i)])
            << reloaded.SchemeAt(i)->SchemeName();
}

TEST_F(ApplicationOptionsTest, AnUnsetBackgroundStaysUnsetWhenOnlyTheForegroundChanges)
{
    Start();
    TSrcHighlighterAttributes* identifier = Attribute(*Module->PHP, "Identifier");
    ASSERT_NE(identifier, nullptr);
    // The background is unset before the dialog opens. The dialog shows clWindow for it, and that
    // shown colour must not be written back.
    identifier->SetBackground(clNone);
    auto form = Dialog();
    Choose(*form, Module->PHP->GetLanguageTitle(), "Identifier");
    EXPECT_EQ(form->btnBackground->SelectedColor(), clWindow);
    form->btnForeground->SetSelectedColor(clGreen);
    // Changing the foreground alone leaves the background unset.
    EXPECT_EQ(identifier->Background(), clNone);
    EXPECT_EQ(identifier->Foreground(), clGreen);
}

TEST_F(ApplicationOptionsTest, CancelPutsEveryLiveChangeBackAndLeavesTheFilesAsTheyWere)
{
    // A stored Comment value, so that Cancel must bring back a read value and not a default.
    Setting("PHP", "Comment", "1FFFFFFF00008000" "0100");
    Start();
    TSrcHighlighterAttributes* comment = Attribute(*Module->PHP, "Comment");
    TSrcHighlighterAttributes* number = Attribute(*Module->PHP, "Number"); // not stored in the file
    TSrcHighlighterAttributes* marker = Module->PHP_HTML_XML_CSS_JS->Schemes().SchemeAt(1)->MarkerAttri();
    const std::string commentBefore = AttributeText(*comment);
    const std::string numberBefore = AttributeText(*number);
    const std::string markerBefore = AttributeText(*marker);
    const std::string multiFilter = Module->PHP_HTML_XML_CSS_JS->DefaultFilter();
    // These values and the settings file's bytes are taken before any change, for the comparison
    // after reject.
    const TShortCut undo = Form->acUndo->ShortCut();
    const std::string settings = Bytes("Zentupad.dat");

    auto form = Dialog();
    // Changes on the highlighting, key map, association and correction pages. Each change except
    // the association and correction additions acts at once.
    Choose(*form, Module->PHP->GetLanguageTitle(), "Comment");
    form->btnForeground->SetSelectedColor(clRed);
    Choose(*form, Module->PHP->GetLanguageTitle(), "Number");
    form->btnBackground->SetSelectedColor(clYellow);
    form->cbStrikeOut->setChecked(true);
    form->cmbxScheme->SetItemIndex(0);
    form->lbElements->SetItemIndex(1);
    form->btnForeground->SetSelectedColor(clBlack);
    QTest::keyClicks(form->edExtensions, QStringLiteral(";*.tpl"));
    ChooseCommand(*form, Form->acUndo);
    form->btnClearShortCut->click();
    // Clearing a shortcut acts on the action at once, before Apply.
    EXPECT_EQ(Form->acUndo->ShortCut(), scNone);
    form->edExtension->setText(QStringLiteral("php"));
    form->btnAddFileType->click();
    form->edReplace->setText(QStringLiteral("teh"));
    form->edWith->setText(QStringLiteral("the"));
    form->btnAddCorrection->click();
    form->reject();

    // After reject every live change is undone, the settings file has the same bytes, and neither
    // the key map nor the corrections file was written.
    EXPECT_EQ(AttributeText(*comment), commentBefore);
    EXPECT_EQ(AttributeText(*number), numberBefore);
    EXPECT_EQ(AttributeText(*marker), markerBefore);
    EXPECT_EQ(Module->PHP_HTML_XML_CSS_JS->DefaultFilter(), multiFilter);
    EXPECT_EQ(Form->acUndo->ShortCut(), undo);
    EXPECT_EQ(Bytes("Zentupad.dat"), settings);
    EXPECT_EQ(Bytes("keymap.dat"), "(no file)");
    EXPECT_EQ(Bytes("autocorrect.dat"), "(no file)");
    EXPECT_EQ(Module->AutoCorrection->Items().IndexOf("teh\tthe"), -1);
}

TEST_F(ApplicationOptionsTest, CommandsAreGroupedByTheirMainMenu)
{
    Start();
    // Commands are grouped by their main menu. acOpenFileAtCursor belongs to none and is put in
    // "Other".
    const std::vector<std::pair<TAction*, const char*>> cases = {
        {Form->acSave, "File"},          {Form->acSaveAs, "File"},          {Form->acUndo, "Edit"},
        {Form->acCompareFile, "Tools"},  {Form->acApplicationOptions, "Tools"}, {Form->acRunConsole, "Run"},
        {Form->acOpenFileAtCursor, "Other"},
    };
    for (const auto& [action, category] : cases)
        EXPECT_EQ(ActionCategory(*action), category) << action->Name();
    auto form = Dialog();
    // Alphabetical, each once.
    std::vector<std::string> categories;
    for (int i = 0; i < form->lbCategories->Items().Count(); ++i)
        categories.push_back(form->lbCategories->Items()[i]);
    // The category list is sorted, with no name twice.
    EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end()));
    EXPECT_EQ(std::set<std::string>(categories.begin(), categories.end()).size(), categories.size());
    EXPECT_EQ(form->lbCategories->ItemHeight(), 13);
}

TEST_F(ApplicationOptionsTest, KeyMapRoundTrip)
{
    // Makes sure the user folder exists before the key map is written there.
    ForceDirectories(UserFile(""));
    {
        TIniFileEx keymap(UserFile("keymap.dat"));
        keymap.WriteInteger("Keymap", "acCompareFile", scCtrl | 'K');
        // 0 stored for a command means it has no shortcut after Start.
        keymap.WriteInteger("Keymap", "acSave", 0);
    }
    Start();
    EXPECT_EQ(Form->acCompareFile->ShortCut(), scCtrl | 'K');
    EXPECT_EQ(Form->acSave->ShortCut(), scNone);
    {
        auto form = Dialog();
        ChooseCommand(*form, Form->acCompareFile);
        EXPECT_EQ(StdStr(form->edCurrentShortCut->text()), "Ctrl+K");
        form->hkNewShortCut->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+K")));
        form->btnAssign->click();
        EXPECT_EQ(Form->acCompareFile->ShortCut(), scCtrl | scShift | 'K');
        // The command list shows the new shortcut as "Shift+Ctrl+K", a different order of
        // modifiers than the current-shortcut box.
        EXPECT_EQ(StdStr(form->lvCommands->currentItem()->text(1)), "Shift+Ctrl+K");
        form->Apply();
    }
    TIniFileEx keymap(UserFile("keymap.dat"));
    TStringList keys;
    keymap.ReadSection("Keymap", keys);
    // Apply writes one key for every action, changed or not, so acUndo keeps its default Ctrl+Z in
    // the file.
    EXPECT_EQ(keys.Count(), Form->ActionList.Count());
    EXPECT_EQ(keymap.ReadInteger("Keymap", "acCompareFile", -1), scCtrl | scShift | 'K');
    EXPECT_EQ(keymap.ReadInteger("Keymap", "acSave", -1), 0);
    EXPECT_EQ(keymap.ReadInteger("Keymap", "acUndo", -1), scCtrl | 'Z');

    Stop();
    Start();
    EXPECT_EQ(Form->acCompareFile->ShortCut(), scCtrl | scShift | 'K');
    EXPECT_EQ(Form->acSave->ShortCut(), scNone);
    EXPECT_EQ(Form->acUndo->ShortCut(), scCtrl | 'Z');
}

TEST_F(ApplicationOptionsTest, AShortcutAnotherCommandHasIsMovedOnlyWhenTheUserSaysYes)
{
    Start();
    auto form = Dialog();
    ChooseCommand(*form, Form->acRedo);
    // The answer given to the next question box; IDNO leaves both shortcuts as they were.
    Answers = {IDNO};
    form->hkNewShortCut->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Z")));
    form->btnAssign->click();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "Selected shortcut [Ctrl+Z] is assigned to \"Undo\". Would you like to overwrite it ?");
    EXPECT_EQ(Questions[0].Caption, "Confirmation");
    EXPECT_EQ(Form->acUndo->ShortCut(), scCtrl | 'Z');
    EXPECT_EQ(Form->acRedo->ShortCut(), scCtrl | scShift | 'Z');

    // With IDYES the shortcut moves: Undo loses it and Redo gets it.
    Answers = {IDYES};
    form->hkNewShortCut->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Z")));
    form->btnAssign->click();
    EXPECT_EQ(Form->acUndo->ShortCut(), scNone);
    EXPECT_EQ(Form->acRedo->ShortCut(), scCtrl | 'Z');
    // Clearing asks nothing.
    form->btnClearShortCut->click();
    EXPECT_EQ(Form->acRedo->ShortCut(), scNone);
    // Two questions in all, one per assignment; clearing added none.
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_TRUE(form->KeymapChanged());
}

TEST_F(ApplicationOptionsTest, CorrectionsAreAddedReplacedRemovedAndSaved)
{
    Start();
    auto form = Dialog();
    // A new profile starts with these two corrections.
    EXPECT_EQ(Corrections(*form), (std::vector<std::string>{"(c)=\xC2\xA9", "(r)=\xC2\xAE"}));
    form->edReplace->setText(QStringLiteral("teh"));
    form->edWith->setText(QStringLiteral("the"));
    form->btnAddCorrection->click();
    form->edReplace->setText(QStringLiteral("Adn"));
    form->edWith->setText(QStringLiteral("and"));
    form->btnAddCorrection->click();
    // The same text again (letter case ignored) only chooses the row.
    form->edReplace->setText(QStringLiteral("TEH"));
    form->edWith->setText(QStringLiteral("x"));
    form->btnAddCorrection->click();
    EXPECT_EQ(StdStr(form->lvCorrections->currentItem()->text(0)), "teh");
    // An empty text adds nothing.
    form->edReplace->clear();
    form->btnAddCorrection->click();
    EXPECT_EQ(Corrections(*form),
              (std::vector<std::string>{"(c)=\xC2\xA9", "(r)=\xC2\xAE", "Adn=and", "teh=the"}));
    // Row 3 ("teh") becomes abt=about, and row 1 ("(r)") is removed.
    form->lvCorrections->setCurrentItem(form->lvCorrections->topLevelItem(3));
    form->edReplace->setText(QStringLiteral("abt"));
    form->edWith->setText(QStringLiteral("about"));
    form->btnReplaceCorrection->click();
    form->lvCorrections->setCurrentItem(form->lvCorrections->topLevelItem(1));
    form->btnRemoveCorrection->click();
    form->cbIgnoreCase->setChecked(false);
    form->cbCorrectOnMouseDown->setChecked(true);
    form->Apply();

    // The file holds one "replace<TAB>with" line per correction, ended by CR LF. The lines are in
    // an order that ignores case: "abt" comes before "Adn".
    EXPECT_EQ(ReadWholeFile(UserFile("autocorrect.dat")), "(c)\t\xC2\xA9\r\nabt\tabout\r\nAdn\tand\r\n");
    EXPECT_EQ(Stored("AutoCorrection", "IgnoreCase"), "0");
    EXPECT_EQ(Stored("AutoCorrection", "MouseDown"), "1");
    // Enabled is written as "1" though its box was not touched.
    EXPECT_EQ(Stored("AutoCorrection", "Enabled"), "1");
    EXPECT_TRUE(Module->AutoCorrection->Options.Contains(ascoCorrectOnMouseDown));
    EXPECT_FALSE(Module->AutoCorrection->Options.Contains(ascoIgnoreCase));
    EXPECT_EQ(Module->AutoCorrection->Items().Count(), 3);
}

TEST_F(ApplicationOptionsTest, AnExtensionIsListedOnceAndAnEmptyBoxAddsNothing)
{
    Start();
    auto form = Dialog();
    const auto add = [&](const char* typed) {
        form->edExtension->setText(QString::fromUtf8(typed));
        form->btnAddFileType->click();
    };
    // An empty box and a lone dot add nothing and leave AssociationsChanged false.
    add("");
    add(".");
    EXPECT_EQ(form->lbFileTypes->Items().Count(), 0);
    EXPECT_FALSE(form->AssociationsChanged());
    add("php");
    // "PHP" is ".php" again in other letter case and is not added twice. ".inc" is listed before
    // ".php".
    add("PHP");
    add(".inc");
    ASSERT_EQ(form->lbFileTypes->Items().Count(), 2);
    EXPECT_EQ(form->lbFileTypes->Items()[0], ".inc");
    EXPECT_EQ(form->lbFileTypes->Items()[1], ".php");
    EXPECT_TRUE(StdStr(form->edExtension->text()).empty());
    form->show();
    QTest::keyClicks(form->edExtension, QStringLiteral("PHTML"));
    // Capitals typed into the box come out in lower case.
    EXPECT_EQ(StdStr(form->edExtension->text()), "phtml");
}

TEST_F(ApplicationOptionsTest, ApplyRegistersTheListedExtensionsInTheUsersFolders)
{
    ScopedEnvironment data("XDG_DATA_HOME", Dir.File("xdg/data"));
    ScopedEnvironment config("XDG_CONFIG_HOME", Dir.File("xdg/config"));
    Start();
    {
        auto form = Dialog();
        form->edExtension->setText(QStringLiteral("php"));
        form->btnAddFileType->click();
        form->edExtension->setText(QStringLiteral("html"));
        form->btnAddFileType->click();
        form->Apply();
    }
    // The stored list is numbered from 0 in list order, with no key after the last.
    EXPECT_EQ(Stored("AssociatedFileTypes", "0"), ".html");
    EXPECT_EQ(Stored("AssociatedFileTypes", "1"), ".php");
    EXPECT_EQ(Stored("AssociatedFileTypes", "2"), "(missing)");
    // Asks TFileAssociations for the MIME type it uses for .php, so the test needs no name of its
    // own for that type.
    TFileAssociations associations(UserXdgFolders(), "");
    TIniFileEx apps(Dir.File("xdg/config/mimeapps.list"));
    EXPECT_EQ(apps.ReadString("Default Applications", associations.MimeTypeFor(".php"), ""), "zentu.desktop");
    EXPECT_EQ(apps.ReadString("Default Applications", "text/html", ""), "zentu.desktop");
    const std::string desktop = ReadWholeFile(Dir.File("xdg/data/applications/zentu.desktop"));
    // The desktop entry runs this program by its quoted path and passes the files as %F.
    EXPECT_NE(desktop.find("Exec=\"" + StdStr(QCoreApplication::applicationFilePath()) + "\" %F"), std::string::npos);

    // The page shows the stored list; removing one unregisters it.
    {
        auto form = Dialog();
        ASSERT_EQ(form->lbFileTypes->Items().Count(), 2);
        form->lbFileTypes->SetItemIndex(0);
        form->btnRemoveFileType->click();
        form->Apply();
    }
    TIniFileEx after(Dir.File("xdg/config/mimeapps.list"));
    // Removing ".html" (row 0) removes the text/html default, and the stored list is numbered
    // again from 0.
    EXPECT_FALSE(after.ValueExists("Default Applications", "text/html"));
    EXPECT_EQ(Stored("AssociatedFileTypes", "0"), ".php");
}

TEST_F(ApplicationOptionsTest, TheSampleEditorLooksTheWordUpOnCtrlF1AndLeavesF1ToTheHelp)
{
    Start();
    auto form = Dialog();
    form->Preview->SetAllText("strlen");
    std::vector<std::string> asked;
    form->Preview->OnContextHelp = [&asked](TObject*, const std::string& word) { asked.push_back(word); };
    // why: F1 in a dialog opens the dialog's help page, so the plain key is checked in the map
    EXPECT_LT(form->Preview->Keystrokes().FindSingleKey(VK_F1, {}), 0) << "F1 is the program's help";
    // Ctrl+F1 over "strlen" passes that word to OnContextHelp.
    QTest::keyClick(form->Preview, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<std::string>{"strlen"});
}
