#include "Platform/text/CharClass.h"

#include <QChar>

namespace TextChars {

TCharClass CharClassOf(char32_t codePoint)
{
    // The prolonged sound mark belongs to no script of its own; it lengthens katakana words.
    if (codePoint == 0x30FC || codePoint == 0xFF70)
        return TCharClass::Katakana;
    switch (QChar::script(codePoint)) {
    case QChar::Script_Han:
        return TCharClass::Ideograph;
    case QChar::Script_Hiragana:
        return TCharClass::Hiragana;
    case QChar::Script_Katakana:
        return TCharClass::Katakana;
    default:
        break;
    }
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint) ? TCharClass::Word : TCharClass::Symbol;
}

} // namespace TextChars
