#pragma once
// What the record card knows of each directory kind: the fields it shows, as constant
// data in both wordings (the kind's table, key and title come from db/DirectoryKind.h);
// the layout of those fields in twips; and the few rules of single kinds (defaults,
// checks, extra values), kept as hooks beside the kind's data so that the card itself
// stays generic.

#include <QDate>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "db/ListCodes.h"
#include "record_editor/RecordCard.h"

class Recordset;

// Field kinds of a card field.
enum CardFieldKind : int {
    kFieldText = 0,         // one-line text box
    kFieldList = 1,         // combo box filled by FillList with the field's list code
    kFieldCheck = 2,        // check box
    kFieldDate = 3,         // date picker
    kFieldLessonTimes = 4,  // a box of the lesson-times frame
    kFieldPassword = 5,     // masked one-line text box
    kFieldTime = 6,         // time-of-day picker
    kFieldNarrowText = 9,   // one-line text box, narrower
    kFieldHeading = 10,     // caption only, bold
};

// Special handling of single fields, carried with the field.
enum CardFieldFlag : int {
    kFlagNone = 0,
    kFlagZeroIsItem = 1,  // list: a stored 0 (or Null) chooses the item whose key is 0
    kFlagBoolList = 2,  // list "Мужской"/"Женский" stored as a Boolean (True = first)
    kFlagPeriodStart = 4,  // date: a new row starts at the study period's start
    kFlagPeriodEnd = 8,    // date: ... at its end
};

struct CardField {
    QString caption;  // college wording; "! " in front marks a required field
    int width = 0;    // in units of kWidthUnit
    int kind = kFieldText;
    QString name;      // database field; empty for headings
    int size = 0;      // text: most characters
    int required = 0;  // 0 optional, 1 required, 2 required and unique
    int numeric = 0;   // 0 any text, 1 whole number, 2 whole or decimal number
    int flags = kFlagNone;
    ListCode list = kListTeachers;  // list: its list code
};

class CardContext;

// Rules of one directory kind. Each is optional.
struct CardHooks {
    // After the fields are built and filled: defaults taken from elsewhere, the row's
    // name. False closes the card before it is shown, without a message.
    bool (*complete)(CardContext& card) = nullptr;
    // After the required and unique tests: the kind's own checks, with their messages
    // and focus. False refuses the save.
    bool (*check)(CardContext& card) = nullptr;
    // After every field is written into the row: the kind's own values. False fails
    // the store; the hook has then shown its message when `shown` is set.
    bool (*write)(CardContext& card, Recordset& row, bool* shown) = nullptr;
    // A check box field was clicked (also once after loading).
    void (*clicked)(CardContext& card, int field) = nullptr;
};

struct CardKindDef {
    DirectoryKind kind = kKindNagr;
    QString table;
    QString idField;
    QString title;                  // singular card title, college wording
    int nameField = 0;              // field whose loaded text names the row in the caption
    QList<CardField> fields;        // college wording
    QList<CardField> schoolFields;  // school wording, when it differs
    // The school variant applies when gSchoolMode is not 0 (specialities) or is 1
    // (subjects).
    bool schoolWhenOne = false;
    CardHooks hooks;
};

// The description of a kind that has a record card; nullptr for the others.
const CardKindDef* FindCardKind(DirectoryKind kind);
// Whether the card can be opened for the kind (a table and fields).
bool CardKindHasFields(DirectoryKind kind);
// The fields of the kind in the wording of `schoolMode` (captions not yet passed
// through the wording switch).
QList<CardField> CardFieldsFor(DirectoryKind kind, int schoolMode);

// ---- layout, in twips ----

constexpr int kMaxFieldRows = 22;
constexpr int kColumnPitch = 8140;
constexpr int kControlLeft = 3500;
constexpr int kWidthUnit = 2200;
constexpr int kCaptionWidth = 3275;
constexpr int kLessonFrameExtra = 1355;

struct CardFieldPlace {
    int row = 0;
    int column = 0;
    bool hasControl = true;
    QRect control;  // empty for headings
    QRect caption;
    bool captionWraps = false;  // two lines beside the control
};

struct CardLayout {
    QList<CardFieldPlace> fields;
    QRect frame;  // the field frame within the window
    QSize window;
    int buttonTop = 0;
};

// Places the fields one under the other, 24 to a column. captionWidth gives a
// caption's width in twips in the card's font (nullptr: no caption wraps).
CardLayout LayoutCard(const QList<CardField>& fields, bool lessonTimes,
                      const std::function<double(const QString&)>& captionWidth = nullptr);

// ---- what the hooks may ask of the card ----

class CardContext {
public:
    virtual ~CardContext() = default;

    virtual DirectoryKind cardKind() const = 0;
    virtual bool isNewRow() const = 0;  // a new row, not a copy
    virtual bool isCopy() const = 0;
    virtual bool isEdit() const = 0;   // an existing row, not a copy
    virtual qint64 rowId() const = 0;  // the key handed in (0 for a new row)
    virtual bool readOnly() const = 0;

    // Field number by database field name (case aside); -1 when the card has none.
    virtual int fieldNamed(const QString& name) const = 0;
    virtual QString caption(int field) const = 0;  // as shown

    // Text of a text box, of a list's edit part, of a lesson-times box.
    virtual QString text(int field) const = 0;
    virtual void setText(int field, const QString& text) = 0;
    // List: chosen position (-1 none), its key and text.
    virtual int listIndex(int field) const = 0;
    virtual QVariant listKey(int field) const = 0;
    virtual QString listItemText(int field) const = 0;
    virtual int listCount(int field) const = 0;
    // Chooses an entry and makes it the loaded value (its Tag).
    virtual void loadListIndex(int field, int position) = 0;
    virtual int listIndexOfKey(int field, const QVariant& key) const = 0;
    virtual QDate date(int field) const = 0;
    virtual void loadDate(int field, const QDate& date) = 0;
    virtual bool checked(int field) const = 0;
    // Whether the field differs from the value it was loaded with.
    virtual bool fieldChanged(int field) const = 0;
    // Whether the field holds what the user entered: every field of a new row or a copy,
    // a field of an edited row that he changed. The kinds' own checks and values judge
    // only these; what an edited row holds and the user left is the row's, given back as
    // it is stored.
    bool entered(int field) const { return !isEdit() || fieldChanged(field); }
    // Enables a field's control and caption (never a control of a read-only card).
    virtual void setFieldEnabled(int field, bool enabled) = 0;
    virtual void focusField(int field) = 0;

    virtual void setRecordName(const QString& name) = 0;
    // The filter of the directory window the card was opened from; nullptr when none.
    virtual const CardFilter* directoryFilter() const = 0;
    virtual void showLessonTimesFrame() = 0;
};

// ---- pure helpers the checks share ----

// What the card says of a date field whose text is no date.
QString CardDateMessage();

// Whether a stored name is the one typed: the two of one key (NameKey), as both imports
// compare names. The unique tests and the groups' test of the card find by it the rows
// the imports find.
bool SameName(const QString& stored, const QString& typed);

// A whole number written in its shortest decimal form, at least 1: "12" yes; "0",
// "012", " 1", "+1", "1,5", "1e2" no.
bool IsPlainWholeNumber(const QString& text, qint64* value = nullptr);
// The days of a month by position 0..11; February always has 29.
int MonthLength(int monthPosition);
// The number rule when a text field is left. Returns false when the text fails;
// *text may be changed (over 32767 cut to "32767"; points turned into commas).
bool CheckNumberRule(int rule, QString* text);
