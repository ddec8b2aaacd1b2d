// The program's font dialog: a family chosen with the mouse comes with its regular style.

#include "common/zuFontChoice.h"

#include <QApplication>
#include <QFontDatabase>
#include <QListView>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The dialog's list that offers `family`, and that entry's index; null when none does.
QListView* ListOffering(QWidget& dialog, const QString& family, QModelIndex& entry)
{
    for (QListView* list : dialog.findChildren<QListView*>()) {
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, family, 1, Qt::MatchExactly);
        if (!found.isEmpty()) {
            entry = found.front();
            return list;
        }
    }
    return nullptr;
}

} // namespace

TEST(FontChoice, AFamilyChosenWithTheMouseComesUpright)
{
    const QString family = QStringLiteral("DejaVu Sans Mono");
    if (!QFontDatabase::families().contains(family))
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    ASSERT_EQ(RegularFontStyle(family), QStringLiteral("Book"));
    // The stored font of a first start names a family this system does not have.
    const QFont initial(QStringLiteral("Courier New"), 10);
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const auto cancel = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        QModelIndex entry;
        QListView* families = ListOffering(*dialog, family, entry);
        ASSERT_NE(families, nullptr);
        families->scrollTo(entry);
        QTest::mouseClick(families->viewport(), Qt::LeftButton, {}, families->visualRect(entry).center());
        clicked = true;
        QTest::keyClick(families, Qt::Key_Return);
    });
    const std::optional<QFont> chosen = ChooseFontDialog(nullptr, initial, QStringLiteral("Font"),
                                                         QFontDialog::MonospacedFonts | QFontDialog::ScalableFonts);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->family(), family);
    EXPECT_FALSE(chosen->italic()) << chosen->styleName().toStdString();
    EXPECT_EQ(chosen->styleName(), QStringLiteral("Book"));
    EXPECT_EQ(chosen->weight(), QFont::Normal);
}
