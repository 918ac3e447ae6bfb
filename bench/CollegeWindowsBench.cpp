// The directory windows on the college-size database: start-up to the main window (in
// the process, and as the user waits with the splash), the lists of students, teaching
// load (with its links) and lessons, a card opened and saved, a student deleted with his
// absences and grades (beside the same deletes by hand), and a group's load copied; the
// documents dialog's "Печать" of the summary report up to its question.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "BenchSupport.h"
#include "CollegeDb.h"
#include "app/Startup.h"
#include "app/frmMain.h"
#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/DirectoryKinds.h"
#include "directories/LessonListModel.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "platform/Controls.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "record_editor/frmSD1.h"
#include "reports/frmHPrint.h"

namespace {

void processEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A directory window of a kind on the open college, first activation done.
std::unique_ptr<frmSPRAV> openWindow(DirectoryKind kind) {
    gSprKind = kind;
    auto w = std::make_unique<frmSPRAV>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1000, 700);
    w->Form_Activate();
    return w;
}

int rowsOf(const frmSPRAV& w) {
    return w.LessonModel ? w.LessonModel->rowCount() : w.Спр->topLevelItemCount();
}

// Bytes the program holds on its heap now.
double heapBytes() { return double(mallinfo2().uordblks + mallinfo2().hblkhd); }

// One start of the program up to its main window, measured; the program is closed again
// outside the time. False (the benchmark skipped) when no main window came.
bool startOnce(benchmark::State& state, StatementMeter& meter) {
    meter.start();
    const StartupResult result = Main();
    meter.stop();
    if (result != StartupResult::MainWindowShown) {
        state.SkipWithError("no main window");
        return false;
    }
    state.PauseTiming();
    if (frmMain* w = TheMainWindow()) w->close();
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    processEvents();
    gDatabase.reset();
    gDbReady = false;
    state.ResumeTiming();
    return true;
}

void BM_StartupToMainWindow(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)), false);
    if (!college.ok()) return state.SkipWithError("no college database");
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), college.path());
    StatementMeter meter;
    for (auto _ : state) {
        PromptScript script;
        if (!startOnce(state, meter)) break;
    }
    meter.report(state);
}
BENCHMARK(BM_StartupToMainWindow)->Apply(CollegeSizes);

// Start-up as the user waits for it: the same start with the splash shown for its own
// second (it closes itself after a second unless a key or click closes it first), up to
// the main window.
void BM_StartupVisibleWithSplash(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)), false);
    if (!college.ok()) return state.SkipWithError("no college database");
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), college.path());
    StatementMeter meter;
    for (auto _ : state) {
        PromptScript script;
        // The splash waits for its timer, as it does for a user who touches nothing.
        script.drive([](QDialog* dialog) {
            QEventLoop loop;
            QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
            if (dialog->isVisible()) loop.exec();
        });
        if (!startOnce(state, meter)) break;
    }
    meter.report(state);
}
BENCHMARK(BM_StartupVisibleWithSplash)->Apply(CollegeSizes)->Iterations(2);

// Rebuilding a list (what every filter change, save and delete does).
void listBench(benchmark::State& state, DirectoryKind kind, const char* tip) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    if (tip) SaveSetting(QStringLiteral("User"), QStringLiteral("Tip"), QString::fromLatin1(tip));
    auto w = openWindow(kind);
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        w->ref();
        meter.stop();
    }
    meter.report(state);
    state.counters["rows"] = rowsOf(*w);
}

void BM_StudentsList(benchmark::State& state) { listBench(state, kKindStudents, nullptr); }
BENCHMARK(BM_StudentsList)->Apply(CollegeSizes);

// A teacher's loads, with the loads linked to the chosen one.
void BM_TeachingLoadOfTeacher(benchmark::State& state) { listBench(state, kKindNagr, "0"); }
BENCHMARK(BM_TeachingLoadOfTeacher)->Apply(CollegeSizes);

// A group's loads of all study years.
void BM_TeachingLoadOfGroup(benchmark::State& state) { listBench(state, kKindNagr, "1"); }
BENCHMARK(BM_TeachingLoadOfGroup)->Apply(CollegeSizes);

void BM_GroupsList(benchmark::State& state) { listBench(state, kKindGroups, nullptr); }
BENCHMARK(BM_GroupsList)->Apply(CollegeSizes);

void BM_TeachersList(benchmark::State& state) { listBench(state, kKindTeachers, nullptr); }
BENCHMARK(BM_TeachersList)->Apply(CollegeSizes);

// The lessons list rebuilt on its first screen (what every activation does).
void BM_LessonsList(benchmark::State& state) { listBench(state, kKindLessons, nullptr); }
BENCHMARK(BM_LessonsList)->Apply(CollegeSizes);

// Opening the window: the first activation reads the first screen of lessons. The heap
// the open window holds shows that it does not grow with the number of lessons.
void BM_LessonsWindowOpen(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    StatementMeter meter;
    double held = 0;
    int rows = 0;
    for (auto _ : state) {
        const double before = heapBytes();
        meter.start();
        auto w = openWindow(kKindLessons);
        meter.stop();
        state.PauseTiming();
        held = heapBytes() - before;
        rows = rowsOf(*w);
        w.reset();
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["rows"] = rows;
    state.counters["heapMB"] = held / 1048576.0;
}
BENCHMARK(BM_LessonsWindowOpen)->Apply(CollegeSizes);

// A click on the teacher's header: the first screen in the order of teachers' names,
// ascending and descending in turn.
void BM_LessonsSortByTeacher(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    auto w = openWindow(kKindLessons);
    StatementMeter meter;
    for (auto _ : state) {
        meter.start();
        w->Спр_ColumnClick(ListHeaderNumber(LessonPages::kTeacher));
        meter.stop();
    }
    meter.report(state);
    state.counters["rows"] = rowsOf(*w);
}
BENCHMARK(BM_LessonsSortByTeacher)->Apply(CollegeSizes);

// Scrolling from the first lesson to the last, a page at a time as the view asks for
// them, in the order of days; the heap the rows then take.
void BM_LessonsScrollToTheEnd(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    auto w = openWindow(kKindLessons);
    LessonListModel* model = w->LessonModel;
    StatementMeter meter;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model->reload(LessonPages::kDate, false);
        const double before = heapBytes();
        state.ResumeTiming();
        meter.start();
        while (model->canFetchMore(QModelIndex())) model->fetchMore(QModelIndex());
        meter.stop();
        state.PauseTiming();
        held = heapBytes() - before;
        state.ResumeTiming();
    }
    meter.report(state);
    state.counters["rows"] = model->rowCount();
    state.counters["heapMB"] = held / 1048576.0;
}
BENCHMARK(BM_LessonsScrollToTheEnd)->Apply(CollegeSizes)->Iterations(2);

// "Сводный отчет" ticked in the documents dialog and "Печать" pressed, up to the
// question "preview or PDF?" (answered "Отмена", which ends the command): the whole
// command as the user waits for it, the dialog's close, the build, the layout and the
// printed form included.
void BM_SummaryPrintToQuestion(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)), false);
    if (!college.ok()) return state.SkipWithError("no college database");
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), college.path());
    // The program as the user has it: started up to its main window on the college.
    {
        PromptScript script;
        if (Main() != StartupResult::MainWindowShown) return state.SkipWithError("no main window");
    }
    gPeriodStart = QDate(2022, 9, 1);
    gPeriodEnd = QDate(2023, 6, 30);
    StatementMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        frmHPrint* dialog = ShowDocumentsDialog(DocumentBox::Ch4);
        processEvents();
        PromptScript script;
        script.answer(vbCancel);
        state.ResumeTiming();
        meter.start();
        dialog->Command1->click();
        meter.stop();
        state.PauseTiming();
        const bool asked = script.records().size() == 1 && script.pending() == 0;
        processEvents();
        state.ResumeTiming();
        if (!asked) {
            state.SkipWithError("no question");
            break;
        }
    }
    meter.report(state);
    if (frmMain* w = TheMainWindow()) w->close();
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    processEvents();
    gDatabase.reset();
    gDbReady = false;
}
BENCHMARK(BM_SummaryPrintToQuestion)->Apply(CollegeSizes);

// A student's card opened on the list's row, his phone number changed and saved: the
// card's reads, its checks and write, and the list rebuilt with the row chosen again.
// (A card saved unchanged writes nothing: it only closes.)
void BM_StudentCardOpenAndSave(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    auto w = openWindow(kKindStudents);
    if (rowsOf(*w) == 0) return state.SkipWithError("no students");
    StatementMeter meter;
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->Спр->clearSelection();
        w->Спр->setCurrentItem(w->Спр->topLevelItem(0));
        w->Спр->topLevelItem(0)->setSelected(true);
        PromptScript script;
        script.drive([saved](QDialog* dialog) {
            auto* card = qobject_cast<frmSD1*>(dialog);
            if (!card) return;
            card->setText(card->fieldNamed(QStringLiteral("TEL")),
                          QStringLiteral("+7 900 000-%1").arg(saved % 1000));
            card->MarkCardModified();
            card->Ok_Click();
        });
        state.ResumeTiming();
        meter.start();
        const CardResult result = w->EditSprRow(w->Спр);
        meter.stop();
        if (!result.saved || script.pending() != 0 || script.records().size() != 1) {
            state.SkipWithError("card not saved");
            break;
        }
        ++saved;
    }
    meter.report(state);
    const QString phone =
        (gDatabase->scalar(QStringLiteral("SELECT TEL FROM SPSTUD WHERE ID = ?"),
                           {frmSPRAV::RowKey(frmSPRAV::SelectedRow(w->Спр), w->KeyColumn())}))
            .toString();
    if (saved > 0 && !phone.startsWith(QLatin1String("+7 900 000-")))
        state.SkipWithError("the phone number was not written");
}
BENCHMARK(BM_StudentCardOpenAndSave)->Apply(CollegeSizes);

// A student with about a thousand absences and three hundred grades deleted after both
// questions, and the list rebuilt.
void BM_StudentDeleteWithJournals(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    auto w = openWindow(kKindStudents);
    StatementMeter meter;
    qint64 absences = 0;
    int deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (rowsOf(*w) == 0) {
            // The group is empty: on to the next one.
            QComboBox* groups = w->Cm1[0];
            groups->setCurrentIndex((groups->currentIndex() + 1) % groups->count());
        }
        QTreeWidgetItem* row = w->Спр->topLevelItem(0);
        const qint64 id = frmSPRAV::RowKey(row, w->KeyColumn());
        absences += ValKey(
            gDatabase->scalar(QStringLiteral("SELECT count(*) FROM POS WHERE ID = ?"), {id}));
        w->Спр->clearSelection();
        w->Спр->setCurrentItem(row);
        row->setSelected(true);
        PromptScript script;
        script.answer(vbYes).answer(vbYes);
        state.ResumeTiming();
        meter.start();
        w->DeleteSprRows(w->Спр);
        meter.stop();
        ++deleted;
    }
    meter.report(state);
    if (deleted > 0) state.counters["absences"] = double(absences) / deleted;
}
BENCHMARK(BM_StudentDeleteWithJournals)->Apply(CollegeSizes);

// The floor: the same students (the first row of the same list) deleted by hand, their
// absences, grades and card in one transaction.
void BM_StudentDeleteWithJournalsHandSql(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    auto w = openWindow(kKindStudents);
    StatementMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        if (rowsOf(*w) == 0) {
            QComboBox* groups = w->Cm1[0];
            groups->setCurrentIndex((groups->currentIndex() + 1) % groups->count());
        }
        const qint64 id = frmSPRAV::RowKey(w->Спр->topLevelItem(0), w->KeyColumn());
        state.ResumeTiming();
        meter.start();
        Transaction tx(gDatabase.get());
        bool ok = true;
        for (const char* sql : {"DELETE FROM POS WHERE ID = ?", "DELETE FROM USP WHERE ID = ?",
                                "DELETE FROM SPSTUD WHERE ID = ?"})
            ok = ok && gDatabase->execute(QString::fromLatin1(sql), {id});
        ok = ok && tx.commit();
        meter.stop();
        if (!ok) return state.SkipWithError("the hand-written delete failed");
        state.PauseTiming();
        w->ref();
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_StudentDeleteWithJournalsHandSql)->Apply(CollegeSizes);

// One semester's loads of a group copied to another group, as new loads.
void BM_TeachingLoadCopyToGroup(benchmark::State& state) {
    CollegeDatabase college(int(state.range(0)));
    if (!college.ok()) return state.SkipWithError("no college database");
    SaveSetting(QStringLiteral("User"), QStringLiteral("Tip"), QStringLiteral("1"));
    auto w = openWindow(kKindNagr);
    const qint64 target = ValKey(gDatabase->scalar(QStringLiteral("SELECT max(IDG) FROM SPGRUP")));
    StatementMeter meter;
    int copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->Спр->clearSelection();
        for (int i = 0; i < rowsOf(*w); ++i) {
            QTreeWidgetItem* item = w->Спр->topLevelItem(i);
            // The loads of the last spring semester.
            if (item->text(6).contains(QLatin1String("2023"))) item->setSelected(true);
        }
        PromptScript script;
        script.drive([target](QDialog* dialog) {
            auto* d = qobject_cast<frmPrintV*>(dialog);
            if (!d) return;
            d->Выбор[2]->click();
            for (int i = 0; i < d->Отд[2]->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = d->Отд[2]->topLevelItem(i);
                item->setCheckState(
                    0, item->text(1).toLongLong() == target ? Qt::Checked : Qt::Unchecked);
            }
            d->Check1->setChecked(false);
            d->Command1->click();
        });
        script.answer(vbYes).answer(vbOK);
        state.ResumeTiming();
        meter.start();
        w->CopyNagrToGroups(w->Спр);
        meter.stop();
        ++copied;
    }
    meter.report(state);
    state.counters["loads"] = double(w->Спр->selectedItems().size());
}
BENCHMARK(BM_TeachingLoadCopyToGroup)->Apply(CollegeSizes);

}  // namespace
