/*
 * Builds the keys declared for tests from one table of the main block's X11 key codes, with what
 * each types in the US and Russian layouts, and from tables of the keypad. Each key carries Qt's
 * key code, modifiers and text beside the native code, keysym and modifier state. mainKey turns
 * one table row, layout and Shift state into a TypedKey; PrintableKeys and CtrlLetterKeys build on
 * it, while KeypadKeys works from its own tables. PressKey delivers any such key to a widget as a
 * spontaneous press and release, with shortcuts tried first.
 */
#include "support/TypedKeys.h"

#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

namespace {

// X11 modifier state: Shift, Num Lock (Mod2), and the second layout group.
constexpr quint32 kShiftMask = 0x1;
// Every key built here carries Num Lock in its native state, except the keypad keys KeypadKeys
// makes with Num Lock off.
constexpr quint32 kNumLockMask = 0x10;
// Set on every Russian key, so the Russian layout counts as the second group.
constexpr quint32 kSecondGroup = 0x2000;

// One key of the main block: its X11 key code and what it types in either layout,
// without and with Shift.
struct MainKey {
    // Becomes the key's scanCode.
    quint32 code;
    // UTF-8 text: a Cyrillic character takes two bytes, so it is indexed only after
    // QString::fromUtf8 and never by byte.
    const char* us;  // two characters: plain, shifted
    const char* ru;
};

// Forty-seven keys in keyboard row order. Each layout and Shift state built from them keeps that
// order.
const MainKey kMainKeys[] = {
    {49, "`~", "ёЁ"},  {10, "1!", "1!"},   {11, "2@", "2\""}, {12, "3#", "3№"}, {13, "4$", "4;"},
    {14, "5%", "5%"},  {15, "6^", "6:"},   {16, "7&", "7?"},  {17, "8*", "8*"}, {18, "9(", "9("},
    {19, "0)", "0)"},  {20, "-_", "-_"},   {21, "=+", "=+"},  {24, "qQ", "йЙ"}, {25, "wW", "цЦ"},
    {26, "eE", "уУ"},  {27, "rR", "кК"},   {28, "tT", "еЕ"},  {29, "yY", "нН"}, {30, "uU", "гГ"},
    {31, "iI", "шШ"},  {32, "oO", "щЩ"},   {33, "pP", "зЗ"},  {34, "[{", "хХ"}, {35, "]}", "ъЪ"},
    {38, "aA", "фФ"},  {39, "sS", "ыЫ"},   {40, "dD", "вВ"},  {41, "fF", "аА"}, {42, "gG", "пП"},
    {43, "hH", "рР"},  {44, "jJ", "оО"},   {45, "kK", "лЛ"},  {46, "lL", "дД"}, {47, ";:", "жЖ"},
    {48, "'\"", "эЭ"}, {51, "\\|", "\\/"}, {52, "zZ", "яЯ"},  {53, "xX", "чЧ"}, {54, "cC", "сС"},
    {55, "vV", "мМ"},  {56, "bB", "иИ"},   {57, "nN", "тТ"},  {58, "mM", "ьЬ"}, {59, ",<", "бБ"},
    {60, ".>", "юЮ"},  {61, "/?", ".,"},
};

// The keysyms of the Cyrillic letters: small ones from 0x6c0 in this order, capitals
// 0x20 above them.
const QString kCyrillicKeysymOrder = QStringLiteral("юабцдефгхийклмнопярстужвьызшэщчъ");

// ASCII is its own keysym, and three characters have fixed ones. Other Cyrillic letters go by
// their small letter's place in kCyrillicKeysymOrder: 'д' is at 4, giving 0x6c4, and 'Д' gives
// 0x6e4. Any other character gives 0.
quint32 keysymOf(QChar c) {
    if (c.unicode() < 0x80) return c.unicode();
    if (c == QChar(0x0451)) return 0x6a3;  // ё
    if (c == QChar(0x0401)) return 0x6b3;  // Ё
    if (c == QChar(0x2116)) return 0x6b0;  // №
    const qsizetype small = kCyrillicKeysymOrder.indexOf(c.toLower());
    if (small < 0) return 0;
    return quint32(0x6c0 + small + (c.isUpper() ? 0x20 : 0));
}

// Qt's key code of a typed character: a letter's capital, any other character itself.
int keyOf(QChar c) { return c.toUpper().unicode(); }

// For row {47, ";:", "жЖ"}, Russian and shifted: c is 'Ж', the name is "Shift+ж (RU)", key is
// 0x416 and keysym 0x6c0+22+0x20 = 0x6f6. nativeModifiers are 0x10|0x1|0x2000 = 0x2011, and
// latinKey is ';'.
TypedKey mainKey(const MainKey& k, bool russian, bool shift) {
    const QString chars = QString::fromUtf8(russian ? k.ru : k.us);
    const QChar c = chars.at(shift ? 1 : 0);
    TypedKey key;
    // The name always shows the unshifted character, so a shifted key reads "Shift+" and the plain
    // character.
    key.name = (shift ? QStringLiteral("Shift+") : QString()) + chars.at(0) +
               (russian ? QStringLiteral(" (RU)") : QStringLiteral(" (US)"));
    key.key = keyOf(c);
    key.modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    key.text = QString(c);
    key.scanCode = k.code;
    key.keysym = keysymOf(c);
    key.nativeModifiers = kNumLockMask | (shift ? kShiftMask : 0) | (russian ? kSecondGroup : 0);
    // Taken from the US unshifted character even for a Russian key, so ж keeps the key code of
    // ';'.
    key.latinKey = keyOf(QString::fromUtf8(k.us).at(0));
    return key;
}

}  // namespace

// 47 keys times two layouts times two Shift states gives 188 main keys, then 10 keypad digits and
// 6 keypad signs: 204 in all.
QList<TypedKey> PrintableKeys() {
    QList<TypedKey> keys;
    for (bool russian : {false, true})
        for (bool shift : {false, true})
            for (const MainKey& k : kMainKeys) keys << mainKey(k, russian, shift);
    // The keypad with Num Lock on: its digits, and its signs.
    const quint32 digitCodes[10] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
    // Keypad digits have their own keysyms and Qt's Key_0 to Key_9 with KeypadModifier, unlike the
    // main block's digits.
    for (int d = 0; d < 10; ++d) {
        TypedKey key;
        key.name = QStringLiteral("keypad ") + QString::number(d);
        key.key = Qt::Key_0 + d;
        key.modifiers = Qt::KeypadModifier;
        key.text = QString::number(d);
        key.scanCode = digitCodes[d];
        key.keysym = 0xffb0 + quint32(d);
        key.nativeModifiers = kNumLockMask;
        keys << key;
    }
    // Each sign's ASCII code is also its Qt key code. '.' and ',' share key code 91 with different
    // keysyms, one for each layout.
    const struct {
        quint32 code, keysym;
        char sign;
    } signs[] = {{106, 0xffaf, '/'}, {63, 0xffaa, '*'}, {82, 0xffad, '-'},
                 {86, 0xffab, '+'},  {91, 0xffae, '.'}, {91, 0xffac, ','}};
    for (const auto& s : signs) {
        TypedKey key;
        key.name = QStringLiteral("keypad ") + QLatin1Char(s.sign);
        key.key = s.sign;
        key.modifiers = Qt::KeypadModifier;
        key.text = QString(QLatin1Char(s.sign));
        key.scanCode = s.code;
        key.keysym = s.keysym;
        key.nativeModifiers = kNumLockMask;
        keys << key;
    }
    return keys;
}

// The digit keys of twoWays use the same key codes as PrintableKeys' keypad digits. The decimal
// key appears twice, once for each layout's sign.
QList<KeypadKey> KeypadKeys() {
    // The keys that carry two meanings: the X11 key code, the digit's keysym and text,
    // the other meaning's keysym and Qt key code.
    const struct {
        quint32 code, keysym;
        const char* text;
        quint32 otherKeysym;
        int otherKey;
        const char* otherName;
    } twoWays[] = {
        {90, 0xffb0, "0", 0xff9e, Qt::Key_Insert, "Insert"},
        {87, 0xffb1, "1", 0xff9c, Qt::Key_End, "End"},
        {88, 0xffb2, "2", 0xff99, Qt::Key_Down, "Down"},
        {89, 0xffb3, "3", 0xff9b, Qt::Key_PageDown, "Page Down"},
        {83, 0xffb4, "4", 0xff96, Qt::Key_Left, "Left"},
        {84, 0xffb5, "5", 0xff9d, Qt::Key_Clear, "Begin"},
        {85, 0xffb6, "6", 0xff98, Qt::Key_Right, "Right"},
        {79, 0xffb7, "7", 0xff95, Qt::Key_Home, "Home"},
        {80, 0xffb8, "8", 0xff97, Qt::Key_Up, "Up"},
        {81, 0xffb9, "9", 0xff9a, Qt::Key_PageUp, "Page Up"},
        {91, 0xffae, ".", 0xff9f, Qt::Key_Delete, "Delete"},
        {91, 0xffac, ",", 0xff9f, Qt::Key_Delete, "Delete"},
    };
    // The keys with one meaning.
    const struct {
        quint32 code, keysym;
        const char* text;
        int key;
    } oneWay[] = {{106, 0xffaf, "/", Qt::Key_Slash},
                  {63, 0xffaa, "*", Qt::Key_Asterisk},
                  {82, 0xffad, "-", Qt::Key_Minus},
                  {86, 0xffab, "+", Qt::Key_Plus},
                  {104, 0xff8d, "\r", Qt::Key_Enter}};
    QList<KeypadKey> keys;
    // Per state: 12 two-way keys, less the comma when Num Lock and Shift match, plus 5 one-way
    // keys. That makes 17, 16, 16 and 17 keys, so 66 in all.
    for (bool numLock : {true, false})
        for (bool shift : {false, true}) {
            const QString state = (shift ? QStringLiteral("Shift+") : QString());
            const QString lock =
                numLock ? QStringLiteral(", Num Lock on") : QStringLiteral(", Num Lock off");
            auto base = [&](quint32 code) {
                KeypadKey k;
                k.shift = shift;
                k.numLock = numLock;
                k.modifiers = Qt::KeypadModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier);
                k.scanCode = code;
                k.nativeModifiers = (numLock ? kNumLockMask : 0) | (shift ? kShiftMask : 0);
                return k;
            };
            for (const auto& t : twoWays) {
                const QString text = QString::fromLatin1(t.text);
                // Delete is one key in both layouts.
                if (numLock == shift && text == QLatin1String(",")) continue;
                KeypadKey k = base(t.code);
                k.name = state + QStringLiteral("keypad ") + text + lock;
                // Digit mode when exactly one of Num Lock and Shift is on. The decimal signs keep
                // digit at -1 and use their character's code as key.
                if (numLock != shift) {
                    k.key = text.at(0).isDigit() ? Qt::Key_0 + text.toInt() : text.at(0).unicode();
                    k.text = text;
                    k.keysym = t.keysym;
                    k.digit = text.at(0).isDigit() ? text.toInt() : -1;
                } else {
                    // The other meaning types nothing: text stays empty and digit stays -1. For
                    // example, keypad 7 with Num Lock off and no Shift is Key_Home, keysym 0xff95,
                    // named "keypad 7, Num Lock off: Home".
                    k.key = t.otherKey;
                    k.keysym = t.otherKeysym;
                    k.name += QStringLiteral(": ") + QLatin1String(t.otherName);
                }
                keys << k;
            }
            // The same key, keysym and text in every state; only the name, modifiers and native
            // state change. Enter types "\r".
            for (const auto& o : oneWay) {
                KeypadKey k = base(o.code);
                k.name = state + QStringLiteral("keypad ") +
                         (o.key == Qt::Key_Enter ? QStringLiteral("Enter")
                                                 : QString::fromLatin1(o.text)) +
                         lock;
                k.key = o.key;
                k.keysym = o.keysym;
                k.text = QString::fromLatin1(o.text);
                keys << k;
            }
        }
    return keys;
}

// Built from the unshifted keys of mainKey, so the Num Lock and group bits stay and Ctrl is added.
QList<TypedKey> CtrlLetterKeys() {
    QList<TypedKey> keys;
    for (bool russian : {false, true})
        for (const MainKey& k : kMainKeys) {
            TypedKey key = mainKey(k, russian, false);
            // Only keys whose unshifted character is a letter; digits and signs are dropped.
            if (!key.text.at(0).isLetter()) continue;
            // The name is built before the text is replaced, so it shows the letter and not the
            // control character.
            key.name = QStringLiteral("Ctrl+") + key.text.toUpper() +
                       (russian ? QStringLiteral(" (RU)") : QStringLiteral(" (US)"));
            key.modifiers = Qt::ControlModifier;
            // The US text becomes key minus Key_A plus 1: Ctrl+C types 0x03. A Russian key keeps
            // its Cyrillic letter as text.
            key.nativeModifiers |= 0x4;  // ControlMask
            // The desktop sends a Latin letter with Ctrl as its control character.
            if (!russian) key.text = QString(QChar(key.key - Qt::Key_A + 1));
            keys << key;
        }
    return keys;
}

// The old interval is read in the initializer, before it is set to zero, and is put back by the
// destructor.
SpacedTyping::SpacedTyping() : interval_(QApplication::keyboardInputInterval()) {
    QApplication::setKeyboardInputInterval(0);
}

SpacedTyping::~SpacedTyping() { QApplication::setKeyboardInputInterval(interval_); }

// A null target does nothing.
void PressKey(QWidget* target, const TypedKey& key) {
    const QPointer<QWidget> receiver(target);
    if (!receiver) return;
    // A moment after the key before.
    static QElapsedTimer sincePress;
    // The timer is static and shared by every call, so successive presses, from any test, are at
    // least 2 ms apart.
    if (sincePress.isValid() && sincePress.elapsed() < 2) QTest::qSleep(2);
    sincePress.start();
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.scanCode, key.keysym,
                    key.nativeModifiers, key.text);
    QSpontaneKeyEvent::setSpontaneous(&press);
    // A true result means a shortcut took the key, and the widget never gets the press. The
    // release is still sent.
    if (!qt_sendShortcutOverrideEvent(target, press.timestamp(), key.key, key.modifiers, key.text))
        QApplication::instance()->notify(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.scanCode, key.keysym,
                      key.nativeModifiers, key.text);
    QSpontaneKeyEvent::setSpontaneous(&release);
    // The press may have destroyed the widget, for example through a shortcut; the QPointer then
    // leaves the release unsent.
    if (receiver) QApplication::instance()->notify(receiver, &release);
}
