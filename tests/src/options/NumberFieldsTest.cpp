// The number fields of the dialogs: all of them the library's spin edit with the same manners
// (quiet, centred, up-down buttons, no clipboard), each with its own bounds and its own answer to
// a number out of them, driven with real keys where typing matters.

#include "src/run/ShellTestSupport.h"

#include "experts/zuGraphicExpertForm.h"
#include "experts/zuTableExpertForm.h"
#include "ftp/zuFTPAccountForm.h"
#include "ftp/zuFTPManagerForm.h"
#include "options/zuApplicationOptionsForm.h"
#include "options/zuEnvironmentOptionsForm.h"
#include "print/zuPageSetupForm.h"
#include "settings/zentuIniFiles.h"

#include "SrcEdit/Source/print/SrcEditPrint.h"

#include "ExLib/run/edits/ExSpinEdit.h"

#include "Platform/core/QtBridge.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <map>

namespace {

// Builds all seven dialogs once the shell has started and keeps sixteen of their spin edits in
// Fields under short names, which the tests look up with at(). One test walks every child of every
// dialog, so it also sees fields that Fields does not list. Another test compares each listed
// field with a FieldBounds row holding the expected minimum and maximum, whether both bounds are
// checked, and the check options. The keyboard tests show the owning dialog first and type through
// TypeOver, which focuses the field and selects its text so each typed string replaces what was
// there.
struct FieldBounds {
    const char* Field;
    double Min, Max;
    bool Checked;
    TExCheckOptions Options;
};

// The two sets differ only in coCropBeyondLimit: a field with AllChecks pulls an over-large number
// back to its maximum, as the port test shows with 99999 becoming 65535.
const TExCheckOptions AllChecks{coCheckOnChange, coCheckOnExit, coCropBeyondLimit};
const TExCheckOptions ReportingChecks{coCheckOnChange, coCheckOnExit};

class NumberFieldsTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base SetUp and Start both run before any dialog is built, because the two FTP forms
        // dereference FTPAccountsFile and SettingsFile right here in their constructor calls.
        ShellTest::SetUp();
        Start();
        Dialogs.push_back(std::make_unique<TApplicationOptionsForm>());
        Dialogs.push_back(std::make_unique<TEnvironmentOptionsForm>());
        Dialogs.push_back(std::make_unique<TFTPAccountForm>(*FTPAccountsFile));
        Dialogs.push_back(std::make_unique<TFTPManagerForm>(*FTPAccountsFile, *SettingsFile));
        Dialogs.push_back(std::make_unique<TGraphicExpertForm>(nullptr));
        Dialogs.push_back(std::make_unique<TTableExpertForm>());
        Dialogs.push_back(std::make_unique<TPageSetupForm>(Print, SettingsFile));
        // These static_casts trust the push order above: 0 application options, 1 environment, 2
        // FTP account, 3 FTP manager, 4 graphic, 5 table, 6 page setup. Reordering the pushes
        // would cast to the wrong type without any error.
        auto* app = static_cast<TApplicationOptionsForm*>(Dialogs[0].get());
        auto* env = static_cast<TEnvironmentOptionsForm*>(Dialogs[1].get());
        auto* graphic = static_cast<TGraphicExpertForm*>(Dialogs[4].get());
        auto* table = static_cast<TTableExpertForm*>(Dialogs[5].get());
        auto* page = static_cast<TPageSetupForm*>(Dialogs[6].get());
        // Keys are the names used in the tests' tables. The graphic and table fields carry a
        // prefix, and spTop and spFooter stand for MarginTop and MarginFooter. An unknown key
        // makes at() throw.
        Fields = {
            {"spedRecentItems", app->spedRecentItems},
            {"spedMaxUndo", app->spedMaxUndo},
            {"spedTabWidth", app->spedTabWidth},
            {"spedRightMargin", app->spedRightMargin},
            {"spedSaveInterval", app->spedSaveInterval},
            {"spedLineSpacing", app->spedLineSpacing},
            {"edServerPort", env->edServerPort},
            {"edTimeOut", env->edTimeOut},
            {"AccPort", static_cast<TFTPAccountForm*>(Dialogs[2].get())->AccPort},
            {"ProxyPort", static_cast<TFTPManagerForm*>(Dialogs[3].get())->ProxyPort},
            {"graphic.HeightEdit", graphic->HeightEdit},
            {"graphic.BorderEdit", graphic->BorderEdit},
            {"table.RowCount", table->RowCount},
            {"table.CellPadding", table->CellPadding},
            {"spTop", page->MarginTop},
            {"spFooter", page->MarginFooter},
        };
    }

    // Declared before Dialogs, so it is destroyed after them; the page setup dialog is built with
    // it.
    TSrcEditPrint Print;
    std::vector<std::unique_ptr<QDialog>> Dialogs;
    // Pointers into widgets owned by the dialogs in Dialogs; they stay valid only as long as those
    // dialogs do.
    std::map<std::string, TExSpinEdit*> Fields;
};

// Types `keys` into the field over its whole text, as the user does.
void TypeOver(TExSpinEdit& field, const char* keys)
{
    // The field is focused first and its text then selected, so the typed keys overwrite the whole
    // text. Typing "2x1" over any old value leaves 21 once the letter is refused.
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, keys);
}

} // namespace

TEST_F(NumberFieldsTest, EveryNumberFieldIsTheLibrarysQuietCentredSpinEditWithUpDownButtons)
{
    int fields = 0;
    for (const auto& dialog : Dialogs)
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            // dynamic_cast yields null for every other widget kind, and the loop skips those.
            auto* field = dynamic_cast<TExSpinEdit*>(child);
            if (!field)
                continue;
            ++fields;
            // The trace names the dialog class and the field's object name, so a failure points at
            // one field.
            SCOPED_TRACE(std::string(dialog->metaObject()->className()) + " " + StdStr(field->objectName()));
            EXPECT_FALSE(field->BeepOnError());
            EXPECT_EQ(field->Alignment(), TAlignment::taCenter);
            EXPECT_EQ(field->ButtonKind(), TSpinButtonKind::bkStandard);
            EXPECT_TRUE(field->ClipboardCommands().Empty());
            EXPECT_EQ(field->height(), 21);
        }
    // 29 counts every spin edit in the seven dialogs, not only the sixteen in Fields; adding or
    // removing one anywhere changes it.
    EXPECT_EQ(fields, 29);
    // Any QAbstractSpinBox left in a dialog fails here. Since 29 library fields were found above,
    // passing this also shows the library field is not a QAbstractSpinBox.
    for (const auto& dialog : Dialogs)
        EXPECT_TRUE(dialog->findChildren<QAbstractSpinBox*>().isEmpty()) << dialog->metaObject()->className();
}

TEST_F(NumberFieldsTest, EachFieldHasItsBoundsAndItsAnswerToANumberBeyondThem)
{
    // The rows mirror the keys of Fields. spedLineSpacing has both bounds at 0 and unchecked, so
    // it takes any number. edTimeOut and table.RowCount are the only fields whose minimum is 1.
    const FieldBounds table[] = {
        {"spedRecentItems", 0, 16, true, AllChecks},     {"spedMaxUndo", 0, 65535, true, AllChecks},
        {"spedTabWidth", 0, 65535, true, AllChecks},     {"spedRightMargin", 0, 65535, true, AllChecks},
        {"spedSaveInterval", 0, 60, true, AllChecks},    {"spedLineSpacing", 0, 0, false, AllChecks},
        {"edServerPort", 0, 65535, true, AllChecks},     {"edTimeOut", 1, 65535, true, ReportingChecks},
        {"AccPort", 0, 65535, true, AllChecks},          {"ProxyPort", 0, 65535, true, AllChecks},
        {"graphic.HeightEdit", 0, 65535, true, ReportingChecks},
        {"graphic.BorderEdit", 0, 65535, true, ReportingChecks},
        {"table.RowCount", 1, 100, true, ReportingChecks},
        {"table.CellPadding", 0, 65535, true, ReportingChecks},
        {"spTop", 0, 65535, true, ReportingChecks},      {"spFooter", 0, 65535, true, ReportingChecks},
    };
    for (const FieldBounds& c : table) {
        SCOPED_TRACE(c.Field);
        const TExSpinEdit& field = *Fields.at(c.Field);
        // Exact comparison of doubles holds here because every bound is a whole number.
        EXPECT_EQ(field.MinValue(), c.Min);
        EXPECT_EQ(field.MaxValue(), c.Max);
        EXPECT_EQ(field.CheckMinValue(), c.Checked);
        EXPECT_EQ(field.CheckMaxValue(), c.Checked);
        EXPECT_EQ(field.CheckOptions, c.Options);
    }
}

TEST_F(NumberFieldsTest, ThePortFieldsTakeDigitsOnlyUpTo65535AndNothingFromTheClipboard)
{
    for (const char* name : {"AccPort", "ProxyPort"}) {
        SCOPED_TRACE(name);
        TExSpinEdit& port = *Fields.at(name);
        // The field's window is its dialog, which is shown and made active so the key events reach
        // the field.
        QWidget* dialog = port.window();
        dialog->show();
        QApplication::setActiveWindow(dialog);
        port.show();
        TypeOver(port, "2x1");
        EXPECT_EQ(port.IntValue(), 21) << "a letter is refused";
        // Both ports use AllChecks, so 99999 is cropped to their maximum of 65535.
        TypeOver(port, "99999");
        EXPECT_EQ(StdStr(port.text()), "65535");
        // With an empty set of clipboard commands, Ctrl+V over the selection leaves 65535 in place
        // rather than pasting 8021.
        QGuiApplication::clipboard()->setText(QStringLiteral("8021"));
        port.selectAll();
        QTest::keyClick(&port, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(StdStr(port.text()), "65535");
        // The dialog is hidden again so that the next port's dialog is the only one shown and
        // active.
        dialog->hide();
    }
}

TEST_F(NumberFieldsTest, LineSpacingTakesAnyNumber)
{
    TExSpinEdit& spacing = *Fields.at("spedLineSpacing");
    Dialogs[0]->show();
    // A lone "-" is no number and turns into 0 at once; the sign goes in front of digits.
    TypeOver(spacing, "4");
    // Home puts the caret before the 4, so the minus lands in front of a digit and the value reads
    // -4.
    QTest::keyClick(&spacing, Qt::Key_Home);
    QTest::keyClicks(&spacing, "-");
    EXPECT_EQ(spacing.IntValue(), -4);
    // 70000 is kept, although it is past the 65535 the ports stop at, because this field's bounds
    // are not checked.
    TypeOver(spacing, "70000");
    EXPECT_EQ(spacing.IntValue(), 70000);
}
