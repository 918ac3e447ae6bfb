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
constexpr quint32 kNumLockMask = 0x10;
constexpr quint32 kSecondGroup = 0x2000;

// One key of the main block: its X11 key code and what it types in either layout,
// without and with Shift.
struct MainKey {
    quint32 code;
    const char* us;  // two characters: plain, shifted
    const char* ru;
};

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

TypedKey mainKey(const MainKey& k, bool russian, bool shift) {
    const QString chars = QString::fromUtf8(russian ? k.ru : k.us);
    const QChar c = chars.at(shift ? 1 : 0);
    TypedKey key;
    key.name = (shift ? QStringLiteral("Shift+") : QString()) + chars.at(0) +
               (russian ? QStringLiteral(" (RU)") : QStringLiteral(" (US)"));
    key.key = keyOf(c);
    key.modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    key.text = QString(c);
    key.scanCode = k.code;
    key.keysym = keysymOf(c);
    key.nativeModifiers = kNumLockMask | (shift ? kShiftMask : 0) | (russian ? kSecondGroup : 0);
    key.latinKey = keyOf(QString::fromUtf8(k.us).at(0));
    return key;
}

}  // namespace

QList<TypedKey> PrintableKeys() {
    QList<TypedKey> keys;
    for (bool russian : {false, true})
        for (bool shift : {false, true})
            for (const MainKey& k : kMainKeys) keys << mainKey(k, russian, shift);
    // The keypad with Num Lock on: its digits, and its signs.
    const quint32 digitCodes[10] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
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

QList<TypedKey> CtrlLetterKeys() {
    QList<TypedKey> keys;
    for (bool russian : {false, true})
        for (const MainKey& k : kMainKeys) {
            TypedKey key = mainKey(k, russian, false);
            if (!key.text.at(0).isLetter()) continue;
            key.name = QStringLiteral("Ctrl+") + key.text.toUpper() +
                       (russian ? QStringLiteral(" (RU)") : QStringLiteral(" (US)"));
            key.modifiers = Qt::ControlModifier;
            key.nativeModifiers |= 0x4;  // ControlMask
            // The desktop sends a Latin letter with Ctrl as its control character.
            if (!russian) key.text = QString(QChar(key.key - Qt::Key_A + 1));
            keys << key;
        }
    return keys;
}

SpacedTyping::SpacedTyping() : interval_(QApplication::keyboardInputInterval()) {
    QApplication::setKeyboardInputInterval(0);
}

SpacedTyping::~SpacedTyping() { QApplication::setKeyboardInputInterval(interval_); }

void PressKey(QWidget* target, const TypedKey& key) {
    const QPointer<QWidget> receiver(target);
    if (!receiver) return;
    // A moment after the key before.
    static QElapsedTimer sincePress;
    if (sincePress.isValid() && sincePress.elapsed() < 2) QTest::qSleep(2);
    sincePress.start();
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.scanCode, key.keysym,
                    key.nativeModifiers, key.text);
    QSpontaneKeyEvent::setSpontaneous(&press);
    if (!qt_sendShortcutOverrideEvent(target, press.timestamp(), key.key, key.modifiers, key.text))
        QApplication::instance()->notify(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.scanCode, key.keysym,
                      key.nativeModifiers, key.text);
    QSpontaneKeyEvent::setSpontaneous(&release);
    if (receiver) QApplication::instance()->notify(receiver, &release);
}
