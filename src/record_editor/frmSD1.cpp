/*
 * A modal card that shows one directory row and stores what the user enters into that row, a new
 * row or a copy. `load` reads the row (holding it in a write transaction when it is edited),
 * builds the toolbar, the fields of the kind and their captions, and fills each control. As each
 * control is filled it gets a tag with its loaded value, which later tells whether the user
 * changed it. `CardLoading` stays set while controls are filled, so that their change signals mark
 * nothing. The event filter handles keys and judges a number, date or list as the user leaves it.
 * `Ok_Click` gathers the entries, checks them, stores them, commits the held transaction and
 * closes with a `CardResult`.
 */
#include "record_editor/frmSD1.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "db/DataAccess.h"
#include "db/ListFill.h"
#include "db/SchoolTerms.h"
#include "db/SharedState.h"
#include "db/TextRules.h"
#include "platform/Controls.h"
#include "platform/Database.h"
#include "platform/DateBox.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Units.h"
#include "record_editor/CardSave.h"
#include "record_editor/frmSim.h"

namespace {

// Used as the time box's display format, the tag of a time field, and the text written to a time
// column that is not a date column; a change here changes what is stored.
const QString kTimeText = QStringLiteral("HH:mm");
// The first form `readDate` tries, and the form the Copy command puts a date on the clipboard in.
const QString kShownDate = QStringLiteral("dd.MM.yyyy");

// Builds control names such as `arrayName("Label1", 6)` giving "Label1(6)", one name per field
// index.
QString arrayName(const char* array, int index) {
    return QString::fromUtf8(array) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// Used to name the key column in the filter `openRow` passes to the table query.
QString quoteIdent(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The three field kinds shown in a `QLineEdit` held in `Text1`; Paste treats them alike.
bool isTextBoxKind(int kind) {
    return kind == kFieldText || kind == kFieldPassword || kind == kFieldNarrowText;
}

// A date as the user types it, or as the program stores it.
QDate readDate(const QString& text) {
    // Three readings in turn: the card's own "dd.MM.yyyy", then the locale's short form, then the
    // program's general date parser. Blank text gives an invalid date, which a date field shows as
    // empty.
    const QString t = text.trimmed();
    if (t.isEmpty()) return QDate();
    QDate d = QDate::fromString(t, kShownDate);
    if (!d.isValid()) d = QLocale().toDate(t, QLocale::ShortFormat);
    if (!d.isValid()) {
        bool ok = false;
        const QDateTime dt = ParseDateText(t, &ok);
        if (ok) d = dt.date();
    }
    return d;
}

// A stored date may come back as a date-time, a date or a text; anything else (null, a number)
// gives an invalid date, so the field shows empty.
QDate dateOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QString) return readDate(v.toString());
    return QDate();
}

// A stored time may be a date-time, a time or a text. A text is tried with and without seconds and
// with one or two hour digits, then with the general date parser; what none of them reads gives an
// invalid time, which `loadValue` treats as "keep what is stored".
QTime timeOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
    if (v.typeId() == QMetaType::QTime) return v.toTime();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        for (const char* format : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
            const QTime time = QTime::fromString(t, QString::fromLatin1(format));
            if (time.isValid()) return time;
        }
        bool ok = false;
        const QDateTime dt = ParseDateText(t, &ok);
        if (ok) return dt.time();
    }
    return QTime();
}

// Selects the whole text with the caret at its start, so that a long value shows its
// beginning.
void selectFromStart(QLineEdit* edit) {
    // A negative length selects backwards from the end, so the caret lands at 0: for "abcd" this
    // is `setSelection(4, -4)`, all four selected, caret before "a".
    const int length = int(edit->text().size());
    edit->setSelection(length, -length);
}

// Replaces a line edit's text from start over length characters and leaves the caret
// after the inserted text.
void spliceLineEdit(QLineEdit* edit, const QString& text, int start, int length) {
    // Both bounds are clamped to the old text, so a selection past the end is cut rather than
    // failing: on "abcdef" with start 2 and length 10, the length becomes 4 and the result is "ab"
    // plus the new text.
    const QString old = edit->text();
    start = qBound(0, start, int(old.size()));
    length = qBound(0, length, int(old.size()) - start);
    edit->setText(old.left(start) + text + old.mid(start + length));
    edit->deselect();
    edit->setCursorPosition(start + int(text.size()));
}

}  // namespace

// The context help button is removed; help comes from F1, the toolbar and the Help button.
frmSD1::frmSD1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSD1"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// A card closed without `done` (one whose `load` failed after the row was held) still rolls the
// held edit back here.
frmSD1::~frmSD1() { releaseRowEdit(false); }

// ---------------------------------------------------------------- loading

bool frmSD1::isNewRow() const { return !copy_ && rowId_ <= 0; }
bool frmSD1::isCopy() const { return copy_; }
bool frmSD1::isEdit() const { return !copy_ && rowId_ > 0; }
qint64 frmSD1::rowId() const { return rowId_; }

// `CardLoading` is set first and cleared only at the end, so every signal fired while controls are
// filled is ignored.
bool frmSD1::load(const CardRequest& request) {
    CardLoading = true;
    result_ = CardResult{};
    rowId_ = request.rowId;
    copy_ = request.copy;
    filter_ = request.filter;
    // A copy or a row without a key starts as modified, so OK stores it even when the user typed
    // nothing; an edited row stores only after a change.
    CardModified = copy_ || rowId_ == 0;
    CardReadOnly = false;
    CardKind = request.kind;
    def_ = FindCardKind(CardKind);
    // Kind 13 and the lessons list have nothing to show.
    if (!CardKindHasFields(CardKind) || !gDatabase) return false;
    // The row is opened before any control is built: `buildField` enables controls by
    // `CardReadOnly`, which `openRow` sets, and `loadValue` reads `CardRecordset`.
    if (!openRow()) return false;

    // The captions are passed through the school-terms replacement as one list and copied back by
    // index, so the list that comes back must have one entry per field.
    fields_ = CardFieldsFor(CardKind, gSchoolMode);
    QStringList captions;
    for (const CardField& f : fields_) captions << f.caption;
    FieldCaptions = ApplySchoolTermsArray(captions, 0);
    for (int i = 0; i < fields_.size(); ++i) fields_[i].caption = FieldCaptions.at(i);
    CardTitle = ApplySchoolTerms(def_->title, 0);

    bool lessonTimes = false;
    for (const CardField& f : fields_) lessonTimes = lessonTimes || f.kind == kFieldLessonTimes;
    const QFontMetrics metrics(font());
    // The layout is computed in twips; the lambda gives it each caption's width measured with the
    // card's font and converted from pixels.
    const CardLayout layout = LayoutCard(fields_, lessonTimes, [&](const QString& caption) {
        return PixelsToTwips(metrics.horizontalAdvance(caption), this);
    });

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    struct Tool {
        const char* key;
        const char* tip;
        const char* text;
        QStyle::StandardPixmap icon;
    };
    // Each key here is the one `toolbarCommand` dispatches on; `SP_CustomBase` marks the quotes
    // button as having no standard icon, only its text.
    const Tool tools[] = {
        {"Save", "Сохранить и закрыть (Ctrl+S)", "Сохранить", QStyle::SP_DialogSaveButton},
        {"Copy", "Копировать (Ctrl+C)", "Копировать", QStyle::SP_FileDialogContentsView},
        {"Paste", "Вставить (Ctrl+V)", "Вставить", QStyle::SP_FileDialogDetailedView},
        {"Undo", "Отменить (Ctrl+Z)", "Отменить", QStyle::SP_ArrowBack},
        {"keySim", "Вставить кавычки", "«»", QStyle::SP_CustomBase},
        {"Help", "Руководство пользователя (F1)", "Помощь", QStyle::SP_DialogHelpButton},
    };
    QList<ToolbarButton> buttons;
    for (const Tool& t : tools)
        buttons.append({QString::fromLatin1(t.key), QString::fromUtf8(t.text),
                        QString::fromUtf8(t.tip),
                        t.icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(t.icon)});
    // Only the Help action is tied to the user manual opener.
    for (QAction* action :
         AddToolbarButtons(Toolbar1, buttons, [this](const QString& key) { toolbarCommand(key); }))
        if (action->objectName() == QLatin1String("Help")) FollowUserManualOpener(action);
    // The commands work on the focused field, so the toolbar never takes the focus.
    for (QToolButton* b : Toolbar1->findChildren<QToolButton*>()) b->setFocusPolicy(Qt::NoFocus);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    // The lesson-times frame must exist before the fields are built, because `buildField` connects
    // and registers `Text2_0` and `Text2_1` for fields 0 and 1.
    if (lessonTimes) buildLessonTimesFrame();
    // Each field is built and then loaded at once; `loadValue` needs the text limit `buildField`
    // recorded in `textLimit_`.
    for (int i = 0; i < fields_.size(); ++i) {
        buildField(i, layout.fields.at(i));
        loadValue(i);
    }

    Ok = new QPushButton(QStringLiteral("OK"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Комманда2 = new QPushButton(QStringLiteral("Помощь"), this);
    Комманда2->setObjectName(QStringLiteral("Комманда2"));
    // No button is the default, so Enter does not press OK from a field; `handleKey` moves to the
    // next field instead, and Ctrl+Enter saves.
    for (QPushButton* b : {Ok, Cancel, Комманда2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        EnterPressesFocusedButton(b);
    }
    connect(Ok, &QPushButton::clicked, this, &frmSD1::Ok_Click);
    // Cancel goes through `reject` and so `done`, which rolls the held edit back.
    connect(Cancel, &QPushButton::clicked, this, &frmSD1::reject);
    connect(Комманда2, &QPushButton::clicked, this, &frmSD1::openUserManual);
    FollowUserManualOpener(Комманда2);
    // The window is placed after every value is loaded, so `widenForValues` measures the loaded
    // texts and list entries.
    placeWindow(layout);

    // The kind's completing hook may refuse the card; it is then not shown, and the destructor
    // releases any held edit.
    if (def_->hooks.complete && !def_->hooks.complete(*this)) return false;

    // Only an edited row shows its record name in the title; a new row and a copy show "Новая".
    setWindowTitle(CardTitle + QStringLiteral(": ") +
                   (isEdit() ? CardRecordName : QStringLiteral("Новая")));

    // The fields in their numbers' order, then the buttons.
    QWidget* previous = nullptr;
    // Headings and fields without a control are skipped, so Tab runs through the editable controls
    // in field order and then through OK, Cancel and Help.
    QWidget* first = nullptr;
    for (int i = 0; i < fields_.size(); ++i) {
        QWidget* w = fields_.at(i).kind == kFieldHeading ? nullptr : Элемент(i);
        if (!w) continue;
        if (previous) setTabOrder(previous, w);
        if (!first) first = w;
        previous = w;
    }
    for (QWidget* b : {static_cast<QWidget*>(Ok), static_cast<QWidget*>(Cancel),
                       static_cast<QWidget*>(Комманда2)}) {
        if (previous) setTabOrder(previous, b);
        previous = b;
    }
    // The card sees every key and focus change of its controls before they do.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    if (first && first->isEnabled()) first->setFocus(Qt::OtherFocusReason);
    // The focus set just above is given while loading, so its focus events run no leave check.
    CardLoading = false;
    return true;
}

// A new row has nothing to open. A copy reads its template but does not hold it. An edited row
// that another connection holds is still shown, read-only, and `load` goes on.
bool frmSD1::openRow() {
    if (rowId_ <= 0) return true;
    CardRecordset = gDatabase->openTable(
        def_->table, quoteIdent(def_->idField) + QStringLiteral("=?"), {rowId_});
    if (!CardRecordset || CardRecordset->eof()) {
        CardRecordset.reset();
        MsgBox(QStringLiteral("Не найдена ") +
                   (copy_ ? QStringLiteral("копируемая") : QStringLiteral("редактируемая")) +
                   QStringLiteral(" запись. Обновите окно (F3), выделите другую строку."),
               vbOKOnly | vbExclamation);
        return false;
    }
    // The query selects by the key, so the first row is the row to show.
    CardRecordset->moveFirst();
    if (!copy_ && !beginRowEdit()) {
        MsgBox(QStringLiteral(
                   "Извините, но эта строка (или соседняя строка) данного справочника "
                   "редактируется другим пользователем. Одновременное внесение изменений "
                   "несколькими пользователями в одну строку может привести к порче данных. "
                   "Попробуйте отредактировать строку в другое время. Сейчас возможен только "
                   "просмотр."),
               vbOKOnly | vbExclamation);
        CardReadOnly = true;
    }
    return true;
}

// The edited row is held by a write transaction from here to the save or the close.
// This program normally holds its file alone, so the request only fails when another
// connection is writing to the same file.
bool frmSD1::beginRowEdit() {
    // `editDb_` is set only after the transaction has begun, so when `edit` then fails,
    // `releaseRowEdit` rolls that transaction back.
    if (!gDatabase->begin()) return false;
    editDb_ = gDatabase.get();
    if (!CardRecordset->edit()) {
        releaseRowEdit(false);
        return false;
    }
    return true;
}

// `editDb_` is cleared before anything else, so a second call does nothing. A database that is no
// longer the current one is left alone. Only a failed commit puts `editDb_` back, which is how
// `writeRow` learns of the failure; a failed rollback drops it.
void frmSD1::releaseRowEdit(bool commit) {
    Database* db = editDb_;
    editDb_ = nullptr;
    if (!db || db != gDatabase.get()) return;
    if (commit ? !db->commit() : !db->rollback()) {
        if (commit) editDb_ = db;  // still held: a later save tries again
    }
}

// Built hidden and shown in place of `Frame1` by `showLessonTimesFrame`. Its two captions take
// `Label1` indices 6 and 10 before any field's label is built.
void frmSD1::buildLessonTimesFrame() {
    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::StyledPanel);
    Frame2->hide();
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    auto* number = new QLabel(QStringLiteral("Номер"), Frame2);
    number->setObjectName(arrayName("Label1", 6));
    number->setGeometry(px(120), px(340), px(kCaptionWidth), px(255));
    number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1[6] = number;
    auto* times = new QLabel(QStringLiteral("Время"), Frame2);
    times->setObjectName(arrayName("Label1", 10));
    times->setGeometry(px(120), px(700), px(kCaptionWidth), px(255));
    times->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1[10] = times;

    Text2_0 = new QLineEdit(Frame2);
    Text2_0->setObjectName(arrayName("Text2", 0));
    Text2_0->setGeometry(px(kControlLeft), px(240), px(900), px(315));
    UpDown1 = new QScrollBar(Qt::Vertical, Frame2);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(px(kControlLeft + 900), px(240), px(255), px(315));
    // The number runs from 0 to 99; with the inverted appearance the value grows toward the top of
    // the bar.
    UpDown1->setRange(0, 99);
    UpDown1->setInvertedAppearance(true);
    UpDown1->setFocusPolicy(Qt::NoFocus);
    // Moving the bar writes its number into the box, whose change signal marks the card as
    // modified; nothing is written while the card loads.
    connect(UpDown1, &QScrollBar::valueChanged, this, [this](int value) {
        if (CardLoading) return;
        Text2_0->setText(QString::number(value));
    });
    // Only typed text moves the bar, with its signals blocked so that it does not write the number
    // back; a text that is no number sets it to 0.
    connect(Text2_0, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(t.trimmed().toInt());
    });
    Text2_1 = new QPlainTextEdit(Frame2);
    Text2_1->setObjectName(arrayName("Text2", 1));
    Text2_1->setGeometry(px(kControlLeft), px(600), px(2 * kWidthUnit), px(1400));
}

void frmSD1::buildField(int i, const CardFieldPlace& place) {
    const CardField& f = fields_.at(i);
    const auto px = [this](const QRect& r) {
        return QRect(TwipsToPixels(r.x(), this), TwipsToPixels(r.y(), this),
                     TwipsToPixels(r.width(), this), TwipsToPixels(r.height(), this));
    };
    QWidget* control = nullptr;
    switch (f.kind) {
        case kFieldText:
        case kFieldPassword:
        case kFieldNarrowText: {
            auto* e = new QLineEdit(Frame1);
            e->setObjectName(arrayName("Text1", i));
            // Never more than the database field holds, so nothing typed is dropped; the
            // limit takes once the stored value is in (loadValue).
            int limit = f.size;
            FieldInfo info;
            if (gDatabase->fieldInfo(def_->table, f.name, &info) && info.kind == FieldKind::Text &&
                info.size > 0 && (limit <= 0 || info.size < limit))
                limit = info.size;
            textLimit_.insert(i, limit);
            if (f.kind == kFieldPassword) e->setEchoMode(QLineEdit::Password);
            // Each change is compared with the loaded tag in `textChanged`.
            connect(e, &QLineEdit::textChanged, this, [this, i] { textChanged(i); });
            Text1[i] = e;
            control = e;
            break;
        }
        case kFieldList: {
            auto* cb = new QComboBox(Frame1);
            cb->setObjectName(arrayName("Cm1", i));
            cb->setEditable(true);
            // `textEdited` fires only for the user's typing, not for text the card sets, so only
            // typing marks the card.
            connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this] {
                if (!CardLoading) MarkCardModified();
            });
            // The card judges the list's text itself as the list is left (leaveList).
            AttachComboAutoComplete(cb, false);
            // An item chosen from the list shows its beginning.
            connect(cb, &QComboBox::activated, this, [cb] {
                if (QLineEdit* edit = cb->lineEdit()) edit->setCursorPosition(0);
            });
            // The list is filled before `currentIndexChanged` is connected, so filling it never
            // reaches `listClicked`.
            FillList(cb, f.list, false);
            connect(cb, &QComboBox::currentIndexChanged, this, [this, i] { listClicked(i); });
            Cm1[i] = cb;
            control = cb;
            break;
        }
        case kFieldCheck: {
            auto* ch = new QCheckBox(Frame1);
            ch->setObjectName(arrayName("Ch1", i));
            connect(ch, &QCheckBox::toggled, this, [this, i] { checkClicked(i); });
            Ch1[i] = ch;
            control = ch;
            break;
        }
        case kFieldDate: {
            // Typed as people write dates; an unset date stays empty.
            auto* d = new DateBox(Frame1);
            d->setObjectName(arrayName("DT1", i));
            connect(d, &QLineEdit::textChanged, this, [this, i] { pickerChanged(i); });
            DT1[i] = d;
            control = d;
            break;
        }
        case kFieldTime: {
            auto* t = new QTimeEdit(Frame1);
            t->setDisplayFormat(kTimeText);
            t->setObjectName(arrayName("DT1", i));
            connect(t, &QDateTimeEdit::dateTimeChanged, this, [this, i] { pickerChanged(i); });
            Time1[i] = t;
            control = t;
            break;
        }
        case kFieldLessonTimes:
            // A lesson-times field gets a control only as field 0 (the number box) or field 1 (the
            // times text); at any other index it has none.
            if (i == 0 && Text2_0) {
                connect(Text2_0, &QLineEdit::textChanged, this, [this, i] { textChanged(i); });
                control = Text2_0;
            } else if (i == 1 && Text2_1) {
                connect(Text2_1, &QPlainTextEdit::textChanged, this, [this, i] { textChanged(i); });
                control = Text2_1;
            }
            break;
        default:
            break;
    }
    if (control) {
        // Lesson-times controls keep the positions `buildLessonTimesFrame` gave them inside
        // `Frame2`.
        if (f.kind != kFieldLessonTimes) control->setGeometry(px(place.control));
        // A row held by another user is shown with every control disabled.
        control->setEnabled(!CardReadOnly);
        control->setProperty(kIndexProperty, i);
        // `controlField_` is the map `fieldOf` uses to find the field of a focused or watched
        // widget.
        controlField_.insert(control, i);
    }

    auto* label = new QLabel(f.caption, Frame1);
    label->setObjectName(arrayName("Label1", i));
    label->setGeometry(px(place.caption));
    if (f.kind == kFieldHeading) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setWordWrap(place.captionWraps);
    }
    // An index already in `Label1` (6 or 10 from the lesson-times frame) keeps that label; the
    // label built here for it is shown but not registered.
    if (!Label1.contains(i)) Label1[i] = label;
}

// `loaded` is true only when a row is open and holds the field's column; a new row, and a column
// the file's table lacks, take the defaults below.
void frmSD1::loadValue(int i) {
    const CardField& f = fields_.at(i);
    QWidget* control = Элемент(i);
    if (!control || f.kind == kFieldHeading) return;
    QVariant v;
    bool loaded = false;
    if (CardRecordset && !f.name.isEmpty() && CardRecordset->hasField(f.name)) {
        v = CardRecordset->value(f.name);
        loaded = true;
    }
    switch (f.kind) {
        case kFieldText:
        case kFieldNarrowText:
        case kFieldLessonTimes: {
            // A null stored text loads as empty.
            const QString t = loaded && v.isValid() ? v.toString() : QString();
            if (auto* e = qobject_cast<QLineEdit*>(control)) {
                // A stored text longer than the field (an older file's, or one the import
                // cut only at the column's size) shows whole, its beginning in sight: the
                // user may shorten it, and what he types or pastes in its place is cut to
                // the field's size. A line break it holds stays, for the save to give back
                // as it was.
                const int limit = textLimit_.value(i);
                if (limit > 0) SetFieldSize(e, limit);
                SetStoredText(e, t);
            } else {
                setText(i, t);
            }
            // The tag keeps the loaded text; `textChanged`, `fieldChanged` and the number check
            // compare against it, and `entries` takes its length as the field's room.
            SetControlTag(control, text(i));
            // The bar follows the loaded number with its signals blocked, so loading writes
            // nothing back into the box.
            if (UpDown1 && control == Text2_0) {
                const QSignalBlocker block(UpDown1);
                UpDown1->setValue(t.trimmed().toInt());
            }
            break;
        }
        case kFieldPassword:
            // A stored password is a hash: it is never shown, not even masked.
            SetControlTag(control, QString());
            if (textLimit_.value(i) > 0) SetFieldSize(Text1.value(i), textLimit_.value(i));
            break;
        case kFieldList: {
            QComboBox* cb = Cm1.value(i);
            int position = -1;
            if (loaded) {
                if (f.flags & kFlagBoolList) {
                    // In a yes/no list a stored false chooses entry 1 and anything else, null
                    // included, chooses entry 0; `valueToWrite` reverses this.
                    position = v.isValid() && !v.toBool() ? 1 : 0;
                } else {
                    const qint64 key = ValKey(v);
                    // A key of 0 or below chooses nothing unless the field counts 0 as an entry; a
                    // key no entry carries also gives -1, an empty list.
                    if (key > 0 || (f.flags & kFlagZeroIsItem)) position = cb->findData(int(key));
                }
            }
            // `loadListIndex` also sets the tag to the chosen position.
            loadListIndex(i, position);
            break;
        }
        case kFieldCheck: {
            const bool on = loaded && v.isValid() && v.toBool();
            Ch1.value(i)->setChecked(on);
            // The tag uses the same "1"/"0" form as `valueText`.
            SetControlTag(control, on ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        }
        case kFieldDate: {
            // A new row starts on the study period's bound or today; a row read from the
            // database shows its own date, and an unset one stays empty.
            QDate d;
            if (loaded) {
                d = dateOf(v);
            } else {
                // A field with a period flag starts on that bound when the bound is valid and not
                // in year 1899; otherwise it starts on today.
                d = QDate::currentDate();
                if (f.flags & (kFlagPeriodStart | kFlagPeriodEnd)) {
                    const QDate period = (f.flags & kFlagPeriodStart) ? gPeriodStart : gPeriodEnd;
                    if (period.isValid() && period.year() != 1899) d = period;
                }
            }
            DT1.value(i)->setDate(d);
            // The tag is the box's text, the same form `valueText` gives for a date.
            SetControlTag(control, DT1.value(i)->text());
            break;
        }
        case kFieldTime: {
            // The box is first set to midnight, so an unreadable or missing time shows 00:00.
            Time1.value(i)->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
            const QTime stored = loaded ? timeOf(v) : QTime();
            if (stored.isValid()) {
                Time1.value(i)->setTime(stored);
                SetControlTag(control, stored.toString(kTimeText));
            } else if (loaded) {
                // No time, or one the card cannot read, shows the default; left so, the row
                // keeps what it holds.
                SetControlTag(control, valueText(i));
            }
            break;
        }
        default:
            break;
    }
    // The record name shown in the title comes only from a text, list or lesson-times name field,
    // as loaded.
    if (i == def_->nameField &&
        (f.kind == kFieldText || f.kind == kFieldList || f.kind == kFieldLessonTimes))
        CardRecordName = text(i);
}

// The width a text box or list needs to show `text` whole.
int frmSD1::controlWidthFor(QWidget* control, const QString& text) const {
    // A list's width is what the style needs to show the text beside its arrow, plus 4 pixels; a
    // line edit's is the text, its margins, two frame widths and 10 pixels. Any other control
    // keeps its width.
    const int advance = control->fontMetrics().horizontalAdvance(text);
    if (auto* cb = qobject_cast<QComboBox*>(control)) {
        QStyleOptionComboBox opt;
        opt.initFrom(cb);
        opt.editable = cb->isEditable();
        return cb->style()
                   ->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(advance, cb->height()), cb)
                   .width() +
               4;
    }
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        const QMargins text = e->textMargins();
        // The frame, the box's own 2-pixel text margins and a little room for the caret.
        return advance + text.left() + text.right() +
               2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) + 4 + 6;
    }
    return control->width();
}

// Long values and list entries show whole: the controls of the last column, and the
// card with them, widen as far as the screen allows.
int frmSD1::widenForValues(int frameRight) {
    // `right` is the right edge shared by the last column's controls; only controls ending exactly
    // there are measured and widened.
    int right = 0;
    for (auto it = controlField_.constBegin(); it != controlField_.constEnd(); ++it)
        if (auto* w = qobject_cast<QWidget*>(const_cast<QObject*>(it.key())))
            right = std::max(right, w->geometry().right());
    int extra = 0;
    const auto need = [&](QWidget* w, const QString& text) {
        if (w->geometry().right() != right) return;
        extra = std::max(extra, controlWidthFor(w, text) - w->width());
    };
    // Password boxes are not measured, so a hidden text never widens the card.
    for (QLineEdit* e : std::as_const(Text1))
        if (e && e->echoMode() == QLineEdit::Normal) need(e, e->text());
    for (QComboBox* cb : std::as_const(Cm1)) {
        if (!cb) continue;
        need(cb, cb->currentText());
        // Every entry of a list counts, not only the chosen one, so any entry the user picks shows
        // whole.
        for (int r = 0; r < cb->count(); ++r) need(cb, cb->itemText(r));
    }
    if (extra <= 0) return 0;
    if (const QScreen* s = screen())
        extra = std::min(extra, std::max(0, s->availableGeometry().width() - 40 - frameRight));
    if (extra <= 0) return 0;
    for (auto it = controlField_.constBegin(); it != controlField_.constEnd(); ++it) {
        auto* w = qobject_cast<QWidget*>(const_cast<QObject*>(it.key()));
        if (!w || w->geometry().right() != right) continue;
        // Check boxes keep their width; line edits, date boxes, lists and time boxes widen by the
        // same amount.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QDateTimeEdit*>(w))
            w->resize(w->width() + extra, w->height());
    }
    return extra;
}

// The frame takes the widened width and the toolbar spans it. The buttons sit at fixed positions
// under the fields, the card gets a fixed size and is centred on the screen's available area.
void frmSD1::placeWindow(const CardLayout& layout) {
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    QRect frame(px(layout.frame.x()), px(layout.frame.y()), px(layout.frame.width()),
                px(layout.frame.height()));
    frame.setWidth(frame.width() + widenForValues(frame.right()));
    Frame1->setGeometry(frame);
    if (Frame2) Frame2->setGeometry(frame);
    Toolbar1->setGeometry(0, 0, frame.width(), px(370));
    const int top = px(layout.buttonTop);
    Ok->setGeometry(px(50), top, px(1215), px(315));
    Cancel->setGeometry(px(1370), top, px(1215), px(315));
    Комманда2->setGeometry(px(2690), top, px(1215), px(315));
    setFixedSize(frame.width(), top + px(315) + px(100));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

// ---------------------------------------------------------------- field access

int frmSD1::FieldIndexByCaption(const QString& caption) const {
    // Captions are compared in upper case; no match returns 0, the same as a match on the first
    // field.
    const QString wanted = caption.toUpper();
    for (int i = 0; i < FieldCaptions.size(); ++i)
        if (FieldCaptions.at(i).toUpper() == wanted) return i;
    return 0;
}

// Maps a field to its control by kind; a heading's "control" is its label, and lesson times have
// one only as fields 0 and 1.
QWidget* frmSD1::Элемент(int index) const {
    if (index < 0 || index >= fields_.size()) return nullptr;
    switch (fields_.at(index).kind) {
        case kFieldText:
        case kFieldPassword:
        case kFieldNarrowText:
            return Text1.value(index);
        case kFieldList:
            return Cm1.value(index);
        case kFieldCheck:
            return Ch1.value(index);
        case kFieldDate:
            return DT1.value(index);
        case kFieldTime:
            return Time1.value(index);
        case kFieldLessonTimes:
            if (index == 0) return Text2_0;
            if (index == 1) return Text2_1;
            return nullptr;
        case kFieldHeading:
            return Label1.value(index);
        default:
            return nullptr;
    }
}

// Column names match letter case aside; fields without a name never match, and no match gives -1.
int frmSD1::fieldNamed(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (!fields_.at(i).name.isEmpty() &&
            fields_.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString frmSD1::caption(int field) const { return FieldCaptions.value(field); }

// Headings, check boxes and time boxes give an empty text; a date box gives what is typed in it.
QString frmSD1::text(int field) const {
    QWidget* w = field >= 0 && field < fields_.size() && fields_.at(field).kind != kFieldHeading
                     ? Элемент(field)
                     : nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    return QString();
}

void frmSD1::setText(int field, const QString& value) {
    QWidget* w = field >= 0 && field < fields_.size() && fields_.at(field).kind != kFieldHeading
                     ? Элемент(field)
                     : nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
    // A list's text is set without changing its chosen entry.
    if (auto* cb = qobject_cast<QComboBox*>(w)) cb->setEditText(value);
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(value);
}

int frmSD1::listIndex(int field) const {
    const QComboBox* cb = Cm1.value(field);
    return cb ? cb->currentIndex() : -1;
}

QVariant frmSD1::listKey(int field) const {
    const QComboBox* cb = Cm1.value(field);
    // With no entry chosen the key is invalid, which `valueToWrite` stores as 0.
    return cb && cb->currentIndex() >= 0 ? cb->currentData(Qt::UserRole) : QVariant();
}

QString frmSD1::listItemText(int field) const {
    const QComboBox* cb = Cm1.value(field);
    return cb && cb->currentIndex() >= 0 ? cb->itemText(cb->currentIndex()) : QString();
}

int frmSD1::listCount(int field) const {
    const QComboBox* cb = Cm1.value(field);
    return cb ? cb->count() : 0;
}

// A position past the list's end chooses nothing, and choosing nothing also empties the text.
// `CardLoading` is restored rather than cleared, so a call made during `load` leaves loading on.
void frmSD1::loadListIndex(int field, int position) {
    QComboBox* cb = Cm1.value(field);
    if (!cb) return;
    if (position >= cb->count()) position = -1;
    const bool wasLoading = CardLoading;
    CardLoading = true;
    cb->setCurrentIndex(position);
    if (position < 0) cb->setEditText(QString());
    if (QLineEdit* edit = cb->lineEdit()) edit->setCursorPosition(0);
    CardLoading = wasLoading;
    SetControlTag(cb, QString::number(position));
}

int frmSD1::listIndexOfKey(int field, const QVariant& key) const {
    const QComboBox* cb = Cm1.value(field);
    if (!cb || !key.isValid()) return -1;
    for (int i = 0; i < cb->count(); ++i)
        if (ValKey(cb->itemData(i, Qt::UserRole)) == ValKey(key)) return i;
    return -1;
}

QDate frmSD1::date(int field) const {
    const DateBox* box = DT1.value(field);
    return box ? box->date() : QDate();
}

void frmSD1::loadDate(int field, const QDate& value) {
    DateBox* box = DT1.value(field);
    // An invalid date leaves the box as it was.
    if (!box || !value.isValid()) return;
    const bool wasLoading = CardLoading;
    CardLoading = true;
    box->setDate(value);
    CardLoading = wasLoading;
    SetControlTag(box, box->text());
}

bool frmSD1::checked(int field) const {
    const QCheckBox* ch = Ch1.value(field);
    return ch && ch->isChecked();
}

// The form each kind's value takes in its control tag: a list's position, "1" or "0", the date
// box's text, the time as "HH:mm", otherwise the text.
QString frmSD1::valueText(int field) const {
    if (field < 0 || field >= fields_.size()) return QString();
    switch (fields_.at(field).kind) {
        case kFieldList:
            return QString::number(listIndex(field));
        case kFieldCheck:
            return checked(field) ? QStringLiteral("1") : QStringLiteral("0");
        case kFieldDate: {
            const DateBox* box = DT1.value(field);
            return box ? box->text() : QString();
        }
        case kFieldTime: {
            const QDateTimeEdit* dt = Time1.value(field);
            return dt ? dt->time().toString(kTimeText) : QString();
        }
        default:
            return text(field);
    }
}

bool frmSD1::fieldChanged(int field) const {
    QWidget* w = Элемент(field);
    return w && valueText(field) != ControlTag(w);
}

void frmSD1::setFieldEnabled(int field, bool enabled) {
    if (QWidget* w = Элемент(field)) w->setEnabled(enabled && !CardReadOnly);
    if (QLabel* l = Label1.value(field)) l->setEnabled(enabled);
}

void frmSD1::focusField(int field) {
    QWidget* w = Элемент(field);
    // Only an enabled control shown on the card is focused, so a field of a hidden frame is not.
    if (w && w->isEnabled() && w->isVisibleTo(this)) w->setFocus(Qt::OtherFocusReason);
}

void frmSD1::setRecordName(const QString& name) { CardRecordName = name; }

const CardFilter* frmSD1::directoryFilter() const { return filter_ ? &*filter_ : nullptr; }

void frmSD1::showLessonTimesFrame() {
    Frame1->hide();
    if (Frame2) Frame2->show();
}

// ---------------------------------------------------------------- editing

void frmSD1::MarkCardModified() {
    // A " *" is added when the title has no star or the card is not yet marked: a new row starts
    // marked but without a star, so its first edit adds one.
    if (!windowTitle().contains(QLatin1Char('*')) || !CardModified) {
        setWindowTitle(windowTitle() + QStringLiteral(" *"));
        CardModified = true;
    }
}

void frmSD1::textChanged(int field) {
    if (CardLoading) return;
    // Typing back the loaded text does not mark the card, but a mark once made stays until the
    // save.
    if (text(field) != ControlTag(Элемент(field))) MarkCardModified();
}

void frmSD1::listClicked(int field) {
    if (CardLoading) return;
    // The tag of a list is its loaded position as a number.
    if (listIndex(field) != ControlTag(Cm1.value(field)).toInt()) MarkCardModified();
}

// Runs only while autocompletion is on. For example, "abc" naming no entry in an optional list
// loaded at position 3 returns to entry 3; in a required list it chooses nothing and empties the
// text.
void frmSD1::leaveList(int field) {
    QComboBox* cb = Cm1.value(field);
    if (!cb || !ComboAutoComplete()) return;
    QStringList items;
    for (int k = 0; k < cb->count(); ++k) items << cb->itemText(k);
    const QString typed = cb->currentText();
    int chosen = ListItemNamed(items, typed);
    // A text that names no entry: an optional list keeps the entry it was loaded with, so
    // its stored code is not lost without a word; a required one is emptied, for the save
    // to ask for an entry. A text the user emptied chooses nothing.
    if (chosen < 0 && !TrimmedText(typed).isEmpty() && fields_.at(field).required == 0)
        chosen = ControlTag(cb).toInt();
    // A tag position beyond the list's current length chooses nothing.
    if (chosen >= cb->count()) chosen = -1;
    cb->setCurrentIndex(chosen);
    const QString shown = chosen >= 0 ? cb->itemText(chosen) : QString();
    // The text shown is always the chosen entry's own text, or empty when none is chosen.
    if (cb->currentText() != shown) cb->setEditText(shown);
}

void frmSD1::checkClicked(int field) {
    if (CardLoading) return;
    if (valueText(field) != ControlTag(Ch1.value(field))) MarkCardModified();
    // The kind's click hook runs after the modified check, and only for the user's clicks, not
    // while loading.
    if (def_ && def_->hooks.clicked) def_->hooks.clicked(*this, field);
}

void frmSD1::pickerChanged(int field) {
    if (CardLoading) return;
    if (valueText(field) != ControlTag(Элемент(field))) MarkCardModified();
}

// Returns true unless the typed text is no date. The message is shown, the box refocused, and its
// text selected only after the focus change has ended.
bool frmSD1::checkDateOnLeave(int field) {
    DateBox* box = DT1.value(field);
    if (!box || box->state() != TypedDate::Invalid) return true;
    MsgBox(CardDateMessage(), vbOKOnly | vbExclamation);
    box->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, box, [box] { selectFromStart(box); });
    return false;
}

// Only rules 1 (whole number) and 2 (whole or fraction) are checked; `CheckNumberRule` may rewrite
// the text, and a rewritten text is put back in the box even when the check fails.
void frmSD1::checkNumberOnLeave(int field) {
    QLineEdit* e = Text1.value(field);
    if (!e || field >= fields_.size()) return;
    const int rule = fields_.at(field).numeric;
    if (rule != 1 && rule != 2) return;
    // A number the field was loaded with is the row's, whatever its form (a fraction, more
    // than the box takes, a text): the check judges what the user typed.
    if (e->text() == ControlTag(e)) return;
    QString t = e->text();
    const bool ok = CheckNumberRule(rule, &t);
    if (t != e->text()) e->setText(t);
    if (ok) return;
    if (rule == 1) {
        MsgBox(QStringLiteral("Введите целое число. Здесь можно вводить только цифры!"),
               vbOKOnly | vbExclamation);
        e->setFocus(Qt::OtherFocusReason);
        // The box clears its selection as it finishes losing the focus; select after that.
        QTimer::singleShot(0, e, [e] { selectFromStart(e); });
    } else {
        MsgBox(QStringLiteral("Введите целое или дробное число. Здесь можно вводить только цифры, "
                              "а целая часть от дробной отделяется запятой!"),
               vbOKOnly | vbExclamation);
        e->setFocus(Qt::OtherFocusReason);
        // Rule 2 puts the caret at the start without a selection, rather than selecting as rule 1
        // does.
        QTimer::singleShot(0, e, [e] {
            e->deselect();
            e->setCursorPosition(0);
        });
    }
}

// Walks up the parents until it reaches the card, so a list's inner line edit, or a button inside
// a control, gives that control's field; anything else gives -1.
int frmSD1::fieldOf(const QObject* object) const {
    for (const QObject* o = object; o && o != this; o = o->parent()) {
        const auto it = controlField_.constFind(o);
        if (it != controlField_.constEnd()) return it.value();
    }
    return -1;
}

int frmSD1::focusedField() const { return fieldOf(focusWidget()); }

bool frmSD1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            return handleKey(watched, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus coming from another window or from a popup (a list's drop-down) does not
            // select the text again.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            if (auto* e = qobject_cast<QLineEdit*>(watched)) {
                const int i = fieldOf(e);
                if (i >= 0 && (Text1.value(i) == e || DT1.value(i) == e || e == Text2_0)) {
                    // The box's own focus handling selects too, with the caret at the end;
                    // let it run first.
                    static_cast<QObject*>(e)->event(event);
                    selectFromStart(e);
                    return true;
                }
            } else if (auto* cb = qobject_cast<QComboBox*>(watched);
                       cb && cb->lineEdit() && fieldOf(cb) >= 0 && Cm1.value(fieldOf(cb)) == cb) {
                // A list selects its text as a box does, and shows its beginning too.
                static_cast<QObject*>(cb)->event(event);
                selectFromStart(cb->lineEdit());
                return true;
            } else if (watched == Text2_1) {
                Text2_1->selectAll();
            }
            break;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Leaving for another window or a popup runs no leave check, so opening a list's
            // drop-down does not judge its text.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            // `closing_` is set in `done`, so closing the card does not show number or date
            // messages.
            if (closing_ || CardLoading) break;
            const int i = fieldOf(watched);
            if (i >= 0 && Text1.value(i) == watched) checkNumberOnLeave(i);
            if (i >= 0 && DT1.value(i) == watched) checkDateOnLeave(i);
            if (i >= 0 && Cm1.value(i)) leaveList(i);
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter without modifiers moves to the next field, except in the lesson-times text, where it makes
// a new line, and on a heading. Ctrl+Enter saves; other modifiers are passed on.
bool frmSD1::handleKey(QObject* watched, QKeyEvent* key) {
    const Qt::KeyboardModifiers held =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int k = key->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        QWidget* focused = focusWidget();
        const int i = fieldOf(focused);
        if (held == Qt::NoModifier) {
            if (i < 0) return false;
            const int kind = fields_.at(i).kind;
            const bool movesOn =
                (kind == kFieldLessonTimes) ? Элемент(i) == Text2_0 : kind != kFieldHeading;
            if (!movesOn) return false;
            focusNextChild();
            return true;
        }
        if (held == Qt::ControlModifier) {
            Ok_Click();
            return true;
        }
        return false;
    }
    if (k == Qt::Key_Escape && held == Qt::NoModifier) {
        reject();
        return true;
    }
    if (k == Qt::Key_F1 && held == Qt::NoModifier) {
        openUserManual();
        return true;
    }
    if (k == Qt::Key_Backspace || k == Qt::Key_Delete) {
        const int i = fieldOf(watched);
        // Backspace and Delete call `textChanged` and are then passed on to the box.
        if (i >= 0 && (Text1.value(i) == watched || watched == Text2_0)) textChanged(i);
    }
    return false;
}

// The keys are those of the toolbar's `tools` list.
void frmSD1::toolbarCommand(const QString& key) {
    if (key == QLatin1String("Save"))
        Ok_Click();
    else if (key == QLatin1String("Copy"))
        CopyFromField();
    else if (key == QLatin1String("Paste"))
        PasteIntoField();
    else if (key == QLatin1String("Undo"))
        UndoActiveEdit(this);
    else if (key == QLatin1String("keySim"))
        InsertQuotes();
    else if (key == QLatin1String("Help"))
        openUserManual();
}

// The one place the card asks for the user manual.
void frmSD1::openUserManual() { RequestUserManual(); }

void frmSD1::replaceSelection(int field, const QString& value, int start, int length) {
    QWidget* w = Элемент(field);
    // A list's text is spliced directly, the card marked, and autocompletion told of the change;
    // the caret is then put back where the splice left it, and the list refocused.
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        QLineEdit* edit = cb->lineEdit();
        if (!edit) return;
        spliceLineEdit(edit, value, start, length);
        const int caret = edit->cursorPosition();
        if (!CardLoading) MarkCardModified();
        ComboAutoCompleteChange(cb);
        edit->deselect();
        edit->setCursorPosition(caret);
        cb->setFocus(Qt::OtherFocusReason);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // As the box's own paste: of the text put in, what passes the box's length stays
        // out, never the end of what the box held.
        e->setCursorPosition(start);
        if (length > 0) e->setSelection(start, length);
        e->insert(value);
        e->setFocus(Qt::OtherFocusReason);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        // The selection is rebuilt from start and length before the text replaces it.
        QTextCursor c = p->textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        c.insertText(value);
        p->setTextCursor(c);
        p->setFocus(Qt::OtherFocusReason);
    }
}

namespace {

// The current selection of a text control: start and length.
std::pair<int, int> selectionOf(QWidget* w) {
    // A list uses its inner line edit; with nothing selected the result is the caret's position
    // and a length of 0.
    QLineEdit* e = qobject_cast<QLineEdit*>(w);
    if (auto* cb = qobject_cast<QComboBox*>(w)) e = cb->lineEdit();
    if (e) {
        if (e->hasSelectedText()) return {e->selectionStart(), int(e->selectedText().size())};
        return {e->cursorPosition(), 0};
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        const QTextCursor c = p->textCursor();
        return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    }
    return {0, 0};
}

QString selectedTextOf(QWidget* w) {
    QLineEdit* e = qobject_cast<QLineEdit*>(w);
    if (auto* cb = qobject_cast<QComboBox*>(w)) e = cb->lineEdit();
    if (e) return e->selectedText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = p->textCursor().selectedText();
        // The text cursor marks line breaks with the Unicode paragraph separator; they become "\n"
        // on the clipboard.
        t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return t;
    }
    return QString();
}

}  // namespace

// An empty clipboard or a card without a focused field does nothing. Text kinds, password
// included, take the clipboard's text joined into one line in place of the selection; a date field
// takes it only when it reads as a date; other kinds ignore it.
void frmSD1::PasteIntoField() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString clip = clipboard ? clipboard->text() : QString();
    if (clip.isEmpty()) return;
    const int i = focusedField();
    if (i < 0) return;
    const int kind = fields_.at(i).kind;
    if (isTextBoxKind(kind) || kind == kFieldList || kind == kFieldLessonTimes) {
        // A field takes one line as every one-line box takes it (the box then cuts it
        // to the field's size); the clipboard keeps what the user copied.
        const auto [start, length] = selectionOf(Элемент(i));
        replaceSelection(i, JoinedLine(clip), start, length);
    } else if (kind == kFieldDate) {
        QDate d;
        if (ReadTypedDate(clip, &d) == TypedDate::Valid) DT1.value(i)->setDate(d);
    }
}

void frmSD1::CopyFromField() {
    const int i = focusedField();
    if (i < 0) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const int kind = fields_.at(i).kind;
    // Password fields are left out, so a typed password is never copied.
    if (kind == kFieldText || kind == kFieldNarrowText || kind == kFieldList ||
        kind == kFieldLessonTimes)
        clipboard->setText(selectedTextOf(Элемент(i)));
    else if (kind == kFieldDate)
        clipboard->setText(date(i).toString(kShownDate));
}

// Static, so every card opens the quote picker on the row last chosen in any card.
int frmSD1::LastQuoteRow = 0;

void frmSD1::InsertQuotes() {
    // A list's selection is taken before the picker is shown, and `InsertTextAtCursor` uses this
    // saved selection for a list.
    if (QComboBox* cb = qobject_cast<QComboBox*>(Элемент(focusedField()))) {
        const auto [start, length] = selectionOf(cb);
        QuoteSelStart = start;
        QuoteSelLength = length;
    }
    const QuotePickResult quote = ShowQuotePicker({.row = LastQuoteRow}, this);
    // A cancelled picker inserts nothing and keeps the last row.
    if (!quote.chosen) return;
    LastQuoteRow = quote.row;
    InsertTextAtCursor(quote.text);
}

void frmSD1::InsertTextAtCursor(const QString& value) {
    const int i = focusedField();
    QWidget* w = Элемент(i);
    if (!w) return;
    // Lists are tested first; they use the selection saved by `InsertQuotes`, while text boxes use
    // their selection as it is now.
    if (qobject_cast<QComboBox*>(w)) {
        replaceSelection(i, value, QuoteSelStart, QuoteSelLength);
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
        const auto [start, length] = selectionOf(w);
        replaceSelection(i, value, start, length);
    } else if (auto* box = qobject_cast<DateBox*>(w)) {
        QDate d;
        if (ReadTypedDate(value, &d) == TypedDate::Valid) box->setDate(d);
    }
}

// `closing_` is set before the release and the close, so focus-out events they cause run no
// checks; after a successful save `editDb_` is already clear and nothing is rolled back.
void frmSD1::done(int result) {
    closing_ = true;
    releaseRowEdit(false);
    QDialog::done(result);
}

// ---------------------------------------------------------------- saving

void frmSD1::Ok_Click() {
    // `saving_` keeps a second OK (Ctrl+Enter, the toolbar) from starting a save while one is
    // still running.
    if (saving_ || !def_) return;
    saving_ = true;
    // A list the user is still in is judged as if he left it (Ctrl+Enter, the toolbar).
    if (const int i = focusedField(); i >= 0 && Cm1.value(i)) leaveList(i);
    // An unchanged card closes as rejected, so the caller sees saved false.
    if (!CardModified) {
        CardModified = false;
        saving_ = false;
        done(QDialog::Rejected);
        return;
    }
    const QList<CardEntry> values = entries();
    // The field checks run first, then the kind's own check, and only when both pass is the row
    // written.
    if (checkFields(values) && (!def_->hooks.check || def_->hooks.check(*this))) writeRow(values);
    saving_ = false;
}

// The entries are built in field order, one per field including headings, as `CheckCardEntries`
// and `CardValuesToStore` index them.
QList<CardEntry> frmSD1::entries() const {
    QList<CardEntry> out;
    for (int i = 0; i < fields_.size(); ++i) {
        CardEntry e;
        e.text = text(i);
        e.listIndex = listIndex(i);
        const DateBox* box = DT1.value(i);
        e.badDate = box && box->state() == TypedDate::Invalid;
        e.value = valueToWrite(i);
        const CardField& f = fields_.at(i);
        // `edited` compares the control's value with its loaded tag.
        e.edited = fieldChanged(i);
        if (f.kind == kFieldText || f.kind == kFieldNarrowText || f.kind == kFieldLessonTimes)
            e.room = ControlTag(Элемент(i)).size();
        // An edited row gives back what the user left as it was loaded, as the file holds
        // it; a new row or a copy stores what the card shows.
        FieldInfo info;
        const bool textColumn = gDatabase && gDatabase->fieldInfo(def_->table, f.name, &info) &&
                                (info.kind == FieldKind::Text || info.kind == FieldKind::Memo);
        // Only an edited row keeps stored values; a new row or a copy writes every field.
        e.keep = isEdit() && KeepsStoredValue(f, e, textColumn);
        out << e;
    }
    return out;
}

bool frmSD1::checkFields(const QList<CardEntry>& entries) {
    // An edited row's own key is passed so that its own values are not counted against the unique
    // test; a new row or a copy passes 0.
    const CardRefusal refusal = CheckCardEntries(*def_, fields_, entries, isEdit() ? rowId_ : 0);
    if (!refusal.refused()) return true;
    // The date's own check shows its message and selects the text typed.
    if (refusal.date && !checkDateOnLeave(refusal.field)) return false;
    MsgBox(refusal.text, vbOKOnly | vbExclamation);
    focusField(refusal.field);
    return false;
}

QVariant frmSD1::valueToWrite(int field) const {
    const CardField& f = fields_.at(field);
    switch (f.kind) {
        case kFieldText:
        case kFieldNarrowText:
        case kFieldLessonTimes: {
            // Text is trimmed, and an empty result is stored as null.
            const QString t = TrimmedText(text(field));
            return t.isEmpty() ? QVariant() : QVariant(t);
        }
        case kFieldList:
            // A yes/no list stores true for entry 0 and for no entry, false only for entry 1.
            if (f.flags & kFlagBoolList) return listIndex(field) != 1;
            // No entry chosen stores 0; otherwise the entry's key.
            return listIndex(field) < 0 ? qlonglong(0) : qlonglong(ValKey(listKey(field)));
        case kFieldCheck:
            return checked(field);
        case kFieldDate: {
            const QDate d = date(field);
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case kFieldTime: {
            const QTime t = Time1.value(field)->time();
            FieldInfo info;
            // A date column gets the time on 30 Dec 1899; any other column gets the "HH:mm" text.
            if (gDatabase->fieldInfo(def_->table, f.name, &info) && info.kind == FieldKind::Date)
                return QDateTime(QDate(1899, 12, 30), t);
            return t.toString(kTimeText);
        }
        default:
            return QVariant();
    }
}

// The message ends with the error's number and description.
void frmSD1::storeFailed(int number, const QString& description) {
    MsgBox(
        QStringLiteral("Возникла ошибка при сохранении данных. Проверьте, изменились ли данные в "
                       "справочнике. Ошибка: ") +
            QString::number(number) + QLatin1Char(' ') + description,
        vbOKOnly | vbExclamation);
}

// A failed store keeps the card open with everything typed, and the key handed in.
void frmSD1::writeRow(const QList<CardEntry>& entries) {
    // A copy is stored as a new row, so `adding` covers it too; an edited row needs its open
    // recordset.
    const bool adding = !isEdit();
    if (!adding && !CardRecordset) {
        storeFailed(kErrNoCurrentRecord, QStringLiteral("Нет текущей записи."));
        return;
    }
    CardExtraValues extra;
    // The kind's write hook is wrapped only when it exists, so `extra` stays empty otherwise.
    if (def_->hooks.write)
        extra = [this](Recordset& row, bool* shown) {
            return def_->hooks.write(*this, row, shown);
        };
    qint64 newKey = 0;
    DbError error;
    bool shown = false;
    if (!StoreCardValues(*def_, CardValuesToStore(fields_, entries),
                         adding ? nullptr : CardRecordset.get(), extra, &newKey, &error, &shown)) {
        // When the kind's values have already said why, no second message is shown.
        if (!shown) storeFailed(error.number, error.description);
        return;
    }
    // A read-only row or a new row holds no transaction. A failed commit leaves `editDb_` set: the
    // message is shown, the card stays open and holds the row, and the next OK commits again.
    if (editDb_) {
        Database* db = editDb_;
        releaseRowEdit(true);
        if (editDb_) {
            storeFailed(db->lastError().number, db->lastError().description);
            return;
        }
    }
    // The result carries the new key after an add or a copy, otherwise the edited row's key.
    result_ = CardResult{true, adding ? newKey : rowId_};
    BumpChangeCounter();
    // Cleared before `done`, so the card counts as saved.
    CardModified = false;
    done(QDialog::Accepted);
}
