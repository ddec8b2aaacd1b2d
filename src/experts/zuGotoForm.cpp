#include "experts/zuGotoForm.h"

#include "documents/zuCodeEditorForm.h"
#include "help/zuHelpRouter.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/text/TextUtils.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr int MaxColumnPart = 255;

// How long a closed dialog still takes keys for the document: longer than a window manager
// takes to give the focus back.
constexpr int LateKeysMs = 1500;

// why: summed in 64 bits, so that "+2147483647" from line 20 stays far down instead of
// wrapping round to the first line; the caller clamps.
std::int64_t ApplyPart(const std::string& part, std::int64_t current)
{
    int value = 0;
    const bool number = TryStrToInt(part, value);
    if (part.find_first_of("+-") != std::string::npos)
        return number ? current + value : current;
    return number ? value : current;
}

std::int32_t Clamped(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 1, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TBufferCoord GotoTarget(std::string_view text, TBufferCoord caret)
{
    std::int64_t line = caret.LineNumber;
    std::int64_t column = caret.CharIndex;
    const size_t colon = text.find(':');
    line = ApplyPart(std::string(text.substr(0, colon)), line);
    if (colon != std::string_view::npos)
        column = ApplyPart(std::string(text.substr(colon + 1, MaxColumnPart)), column);
    return MakeBufferCoord(Clamped(column), Clamped(line));
}

TGotoForm::TGotoForm(TCodeEditorForm* document, QWidget* parent) : QDialog(parent), FDocument(document)
{
    setWindowTitle(QStringLiteral("Go To"));
    PositionEdit = new QLineEdit(this);
    PositionEdit->setObjectName(QStringLiteral("PositionEdit"));
    PositionEdit->setMaxLength(21);
    auto* label = new QLabel(QStringLiteral("Goto [Line:Column]"), this);
    label->setBuddy(PositionEdit);
    auto* note = new QLabel(QStringLiteral("You may use +/- marks to locate caret relatively\nto the current position"), this);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go = buttons->addButton(QStringLiteral("&Go To"), QDialogButtonBox::AcceptRole);
    go->setDefault(true);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    connect(go, &QPushButton::clicked, this, [this] { GotoClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowProgramHelpContents(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(PositionEdit);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

void TGotoForm::GotoClick()
{
    if (FDocument && FDocument->Editor())
        FDocument->ShowLine(GotoTarget(PositionEdit->text().toStdString(), FDocument->Editor()->GetCaretCoord()));
    accept();
}

void TGotoForm::HandOverLateKeys(QWidget* target)
{
    // why: keys typed right after Enter reach this window until the window manager has given
    // the focus back to the main window; dropped with the dialog, or typed into its hidden
    // box, they were lost to the document.
    FLateKeysTarget = target;
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    QTimer::singleShot(LateKeysMs, this, &QObject::deleteLater);
}

bool TGotoForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == windowHandle() && !isVisible() && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        if (FLateKeysTarget) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            QKeyEvent copy(type, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           static_cast<quint16>(key->count()));
            QCoreApplication::sendEvent(FLateKeysTarget, &copy);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
