/*
 * Joins the log bar, the current contact, the save queue and the search window to the main window,
 * and runs the import, export and merge commands. Bar signals and actions call into the contact,
 * which calls back through the QsoHost methods to save, warn or refresh. A save the log cannot
 * take yet stays in the queue; its worker posts CollectSaves to the window's thread, where the
 * result is reported. Long log jobs run on their own thread behind a progress dialog. The hooks
 * tie in the rest of the program, and each is tested before it is called.
 */
#include "logbook/ui/LogbookWindows.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "logbook/LogExchange.h"
#include "logbook/LogFile.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/CLogBrowser.h"

namespace varkona {

namespace {
// These texts serve twice: they build the export dialog's filter list, and ExportAdifCommand
// compares the chosen filter with the old-layout one. Changing or translating just one use would
// break that match.
constexpr const char* kAdif3Filter = "ADIF 3 files (*.adi)";
constexpr const char* kAdifOldFilter = "ADIF files, old layout (*.adi)";
// How long closing the window waits for saves the log does not take yet.
constexpr int kCloseWaitMs = 3000;
}  // namespace

LogbookWindows::LogbookWindows(QMainWindow& frame, std::filesystem::path log, LogbookHooks hooks)
    : QObject(&frame),
      frame_(frame),
      log_(std::move(log)),
      hooks_(std::move(hooks)),
      unsaved_(UnsavedQsoFile::BesideLog(log_)) {
    // A run killed in the middle of a rewrite leaves its temporary file.
    LogFile(log_).RemoveStaleTemporary();
    // Created before the queue because CollectSaves, which the queue's callback leads to, works on
    // qso_.
    qso_ = std::make_unique<CurrentQso>(static_cast<QsoHost&>(*this), log_);
    // Also takes up contacts a run that ended while the log was busy kept.
    saves_ = std::make_unique<QsoSaveQueue>(log_, [this] {
        // On the worker: the outcome is taken on the window's thread.
        QMetaObject::invokeMethod(
            this, [this] { CollectSaves(); }, Qt::QueuedConnection);
    });

    dock_ = new QToolBar(tr("Log Bar"), &frame);
    // QMainWindow identifies a toolbar by its object name when it saves and restores the window
    // state, so a changed name loses the stored position.
    dock_->setObjectName("LogBar");
    dock_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar_ = new CLogBar(*qso_, dock_);
    dock_->addWidget(bar_);
    frame.addToolBar(Qt::TopToolBarArea, dock_);

    connect(bar_, &CLogBar::BandChosen, this, [this](int position) {
        if (hooks_.chooseBand) {
            hooks_.chooseBand(position);
        }
    });
    connect(bar_, &CLogBar::SearchRequested, this, [this] { Search(); });
    connect(bar_, &CLogBar::LeaveBar, this, [this] { FocusMainWindow(); });
    connect(bar_, &CLogBar::TabOutBackward, this, [this] { FocusTransmitPane(); });
    connect(bar_, &CLogBar::TabOutForward, this, [this] {
        if (hooks_.focusReceivePane) {
            hooks_.focusReceivePane();
        }
    });
    connect(bar_, &CLogBar::TabCommand, this, [this] {
        if (hooks_.tabCommand) {
            hooks_.tabCommand();
        }
    });

    save_ = new QAction(tr("S&ave QSO data"), this);
    connect(save_, &QAction::triggered, this, [this] {
        // Checked again at the time of the command, because the action's enabled state dates from
        // the last RefreshState.
        if (qso_->CanSave()) {
            qso_->SaveCommand();
        }
        RefreshState();
    });
    clear_ = new QAction(tr("C&lear QSO data"), this);
    connect(clear_, &QAction::triggered, this, [this] { qso_->ClearCommand(); });
    search_ = new QAction(tr("&Search in logfile..."), this);
    search_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    connect(search_, &QAction::triggered, this, [this] { Search(); });
    // The toolbar supplies this action and keeps its check mark in step with its own visibility;
    // here it gets just a text and a shortcut.
    toggle_ = dock_->toggleViewAction();
    toggle_->setText(tr("&Log Bar"));
    toggle_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Y));

    // Alt+A and Alt+L ask first and are always performed.
    auto* saveAsking = new QAction(this);
    saveAsking->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    connect(saveAsking, &QAction::triggered, this, [this] {
        qso_->SaveWithConfirmation();
        RefreshState();
    });
    auto* clearAsking = new QAction(this);
    clearAsking->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    connect(clearAsking, &QAction::triggered, this, [this] { qso_->ClearWithConfirmation(); });
    // A shortcut works only while its action belongs to a widget, so these four are added to the
    // frame and respond even if no menu shows them. save_ and clear_ have no shortcut and are left
    // out.
    for (QAction* a : {search_, toggle_, saveAsking, clearAsking}) {
        a->setShortcutContext(Qt::WindowShortcut);
        frame.addAction(a);
    }
    importAdif_ = new QAction(tr("&Import ADIF..."), this);
    connect(importAdif_, &QAction::triggered, this, &LogbookWindows::ImportAdifCommand);
    exportAdif_ = new QAction(tr("Export ADIF..."), this);
    connect(exportAdif_, &QAction::triggered, this, &LogbookWindows::ExportAdifCommand);
    merge_ = new QAction(tr("&Merge..."), this);
    connect(merge_, &QAction::triggered, this, &LogbookWindows::MergeCommand);
    // A contact left unsaved by a crash or a kill comes back into the bar.
    if (const auto kept = unsaved_.Read()) {
        // Done this late because a change to the contact can call back into RefreshState, which
        // uses the bar and the save, clear and search actions.
        qso_->Restore(*kept);
    }
    RefreshState();
}

// Returns true when the window may close. Each path that returns true runs FinishSaves first, so
// contacts still queued get their waiting time even when the bar holds nothing unsaved.
bool LogbookWindows::ConfirmClose() {
    if (!qso_->HasUnsavedData()) {
        FinishSaves();
        return true;
    }
    const std::string who = qso_->call.empty() ? std::string("the contact") : qso_->call;
    const std::string text =
        "The contact with " + who + " has not been saved to the log.\nSave it before quitting?";
    UnsavedAnswer answer = UnsavedAnswer::Cancel;
    if (hooks_.askSaveDiscard) {
        answer = hooks_.askSaveDiscard(text);
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Varkona"),
                        QString::fromStdString(text),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &frame_);
        box.setDefaultButton(QMessageBox::Save);
        const int button = box.exec();
        // Escape or closing the box counts as Cancel, which keeps the window open.
        answer = button == QMessageBox::Save      ? UnsavedAnswer::Save
                 : button == QMessageBox::Discard ? UnsavedAnswer::Discard
                                                  : UnsavedAnswer::Cancel;
    }
    switch (answer) {
        case UnsavedAnswer::Save: {
            // A contact without a call is not saved. The close is refused as well, so the operator
            // can fill in the call or choose to discard.
            if (qso_->call.empty()) {
                Warn("Call field is empty.\nQSO data not saved.");
                return false;
            }
            std::string error;
            if (!qso_->SaveQso(&error)) {
                Warn("QSO data not saved.\n" + error);
                return false;
            }
            // The restart copy goes only after SaveQso has succeeded; on the failure path above it
            // stays on disk.
            unsaved_.Remove();
            FinishSaves();
            return true;
        }
        case UnsavedAnswer::Discard:
            unsaved_.Remove();
            FinishSaves();
            return true;
        case UnsavedAnswer::Cancel:
            break;
    }
    return false;
}

void LogbookWindows::KeepUnsaved() {
    std::string error;
    if (unsaved_.Keep(*qso_, &error)) {
        // A success arms the warning again. Three failures in a row warn once, but a failure after
        // a later success is reported anew.
        unsavedWarned_ = false;
    } else if (!unsavedWarned_) {
        // Said once: the contact itself is still in the bar.
        unsavedWarned_ = true;
        Warn("The unsaved contact cannot be kept for a restart: " + error);
    }
}

// Gives waiting saves up to about three seconds to reach the log, then tells the operator what is
// left. It is called from ConfirmClose, while the window and its message boxes still exist.
void LogbookWindows::FinishSaves() {
    if (saves_->Pending() > 0) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(50);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
        // The nested loop keeps the window's events running during the wait. The conditions are
        // looked at every 50 ms, so the wait ends at the first tick that finds the queue empty or
        // the deadline of 3000 ms passed.
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (saves_->Pending() == 0 || std::chrono::steady_clock::now() >= deadline) {
                loop.quit();
            }
        });
        poll.start();
        loop.exec();
    }
    // Called directly because the call posted by the worker may not have been delivered when the
    // loop ends.
    CollectSaves();
    const std::size_t left = saves_->Pending();
    if (left > 0) {
        Inform("The log " + log_.string() + " is still in use by another program.\n" +
               (left == 1 ? std::string("One saved contact is")
                          : std::to_string(left) + " saved contacts are") +
               " kept in " + saves_->PendingPath().string() +
               " and written to the log at the next start.");
    }
}

// The queue's callback captures `this`, so the worker must be gone before any part of this object
// is. A CollectSaves call still posted at that point is dropped by Qt together with the object.
LogbookWindows::~LogbookWindows() {
    // The queue stops first (without waiting for the log) while the window
    // it reports to is still whole.
    saves_.reset();
}

namespace {

// Runs a log job on a worker thread while the window goes on (timers, the link
// server, repaints), with a progress dialog whose Cancel stops the job. Returns
// when the job has finished.
template <typename Result, typename Job>
Result RunLogJob(QWidget* parent, const QString& label, Job job) {
    // (The caller keeps a second job from starting meanwhile.)
    std::atomic<bool> cancel{false};
    // The worker writes these counters while the timer reads them on the window's thread, hence
    // the atomics.
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    QProgressDialog dialog(label, QObject::tr("Cancel"), 0, 1000, parent);
    dialog.setWindowTitle(QStringLiteral("Varkona"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    // The value can reach 1000 while the job is still finishing. With auto reset or auto close on,
    // the dialog would then reset or vanish before the job returned.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    // The Cancel button, Escape and closing the dialog all stop the job.
    QObject::connect(&dialog, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    QObject::connect(&dialog, &QDialog::rejected, [&cancel] { cancel = true; });
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (dialog.wasCanceled()) {
            cancel = true;
        }
        const std::uint64_t t = total;
        if (t > 0) {
            // Progress is shown in thousandths: 250 of 2000 gives 125. The cap holds the bar at
            // 1000 if the job reports more than its total, and a total of 0 is skipped above to
            // avoid dividing by zero.
            dialog.setValue(static_cast<int>(std::min<std::uint64_t>(done * 1000 / t, 1000)));
        }
    });
    QEventLoop loop;
    Result result;
    // The worker touches no widget. It writes `result`, which this thread does not read until
    // after join().
    std::thread worker([&] {
        result = job([&](std::uint64_t d, std::uint64_t t) {
            done = d;
            total = t;
            // Cancelling is cooperative: the job learns of it from the false returned by its next
            // progress call.
            return !cancel.load();
        });
        // Queued, so a job that ends before loop.exec() still stops the loop: the posted quit
        // waits until the loop runs. A direct call made that early would be lost and the loop
        // would not end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    timer.start();
    loop.exec();
    // The worker refers to locals of this function, so it must have ended before they go out of
    // scope.
    worker.join();
    return result;
}

// Zero takes the plural form: 0 contacts, 1 contact, 2 contacts.
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Builds the text shown after an import or a merge. With 3 added, 1 duplicate and no invalid entry
// it reads "Imported 3 contacts; skipped 1 duplicate and 0 invalid entries."
std::string MergeReport(const char* verb, const MergeSummary& s) {
    std::string text = std::string(verb) + " " + Plural(s.added, "contact", "contacts") +
                       "; skipped " + Plural(s.duplicates, "duplicate", "duplicates") + " and " +
                       Plural(s.invalid, "invalid entry", "invalid entries") + ".";
    if (s.logLinesDropped > 0) {
        text += "\n" + Plural(s.logLinesDropped, "line", "lines") +
                " of the log that held no contact were dropped.";
    }
    for (const auto& problem : s.problems) {
        text += "\nSkipped " + problem;
    }
    // The list of problems can be shorter than the count of invalid entries; the dots show that
    // more were skipped than are named.
    if (s.invalid > s.problems.size()) {
        text += "\n...";
    }
    return text;
}

}  // namespace

void LogbookWindows::ImportAdifCommand() {
    // The file dialog and RunLogJob both keep the event loop running, so a log command can be
    // triggered again while one is under way. This flag, shared by import, export and merge, turns
    // the second one away.
    if (jobRunning_) {
        return;
    }
    jobRunning_ = true;
    struct Done {
        bool& flag;
        // Clears the flag on every way out, including the early return when no file is chosen.
        ~Done() { flag = false; }
    } done{jobRunning_};
    const auto adif = ChooseFile(
        {"Import ADIF Log File", "ADIF log files (*.adi);;All files (*)", "", "adi", false, {}});
    if (!adif) {
        return;
    }
    // The job captures `adif` by reference; that holds because RunLogJob does not return before
    // the worker has finished.
    const MergeSummary s = RunLogJob<MergeSummary>(
        &frame_, tr("Importing %1").arg(QString::fromStdString(*adif)),
        [this, &adif](const JobProgress& progress) {
            return ImportAdif(log_, *adif, DefaultWriterFactory(), progress);
        });
    // A failed import leaves the log as it was; say why instead of staying silent.
    Inform(s.result == 0 ? MergeReport("Imported", s) : s.error);
}

void LogbookWindows::ExportAdifCommand() {
    if (jobRunning_) {
        return;
    }
    jobRunning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{jobRunning_};
    // ADIF 3 suits other loggers and QSL services; the old layout is there for
    // programs that read only that.
    LogFileChoice choice{"Export ADIF Log File",
                         std::string(kAdif3Filter) + ";;" + kAdifOldFilter + ";;All files (*)",
                         "Varkona.adi",
                         "adi",
                         true,
                         {}};
    // `choice` is a named variable because ChooseFile writes the selected filter back into it, and
    // the layout is decided from that below.
    const auto adif = ChooseFile(choice);
    if (!adif) {
        return;
    }
    AdifExportOptions options;
    // The hooks are asked here, on the window's thread, before the worker starts. The job then
    // reads finished options and calls no hook.
    options.programVersion = hooks_.programVersion;
    if (hooks_.stationCall) {
        options.stationCallsign = hooks_.stationCall();
    }
    if (hooks_.stationLocator) {
        options.myGridsquare = hooks_.stationLocator();
    }
    // Any other filter, "All files" included, leaves the default layout of AdifExportOptions in
    // place.
    if (choice.chosenFilter == kAdifOldFilter) {
        options.layout = AdifLayout::Legacy;
    }
    const ExportSummary s = RunLogJob<ExportSummary>(
        &frame_, tr("Exporting to %1").arg(QString::fromStdString(*adif)),
        [this, &adif, &options](const JobProgress& progress) {
            return ExportAdif(log_, *adif, DefaultWriterFactory(), progress, options);
        });
    Inform(s.ok ? "Exported " + Plural(s.exported, "contact", "contacts") + " to " + *adif + "."
                : s.error);
}

void LogbookWindows::MergeCommand() {
    if (jobRunning_) {
        return;
    }
    jobRunning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{jobRunning_};
    const auto other = ChooseFile(
        {"MERGE Log File", "ADIF log files (*.log);;All files (*)", "", "adi", false, {}});
    if (!other) {
        return;
    }
    const MergeSummary s = RunLogJob<MergeSummary>(
        &frame_, tr("Merging %1").arg(QString::fromStdString(*other)),
        [this, &other](const JobProgress& progress) {
            return MergeLogFile(log_, *other, DefaultWriterFactory(), progress);
        });
    // Result 0 means the merge went through. Otherwise the error text, if there is one, comes
    // first as a warning, and the result number follows in each case.
    if (s.result == 0) {
        Inform(MergeReport("Merged", s));
        return;
    }
    if (!s.error.empty()) {
        Warn(s.error);
    }
    Inform("Error " + std::to_string(s.result));
}

// Returns the chosen path, or nothing when the operator backs out. The chooseFile hook replaces
// the whole dialog, and must then fill in chosenFilter itself if the caller reads it; the
// runDialog hook replaces just the call that shows the dialog.
std::optional<std::string> LogbookWindows::ChooseFile(LogFileChoice& choice) {
    if (hooks_.chooseFile) {
        return hooks_.chooseFile(choice);
    }
    QFileDialog dialog(&frame_, QString::fromStdString(choice.title));
    dialog.setNameFilter(QString::fromStdString(choice.filter));
    // Qt adds this suffix to a name typed without one.
    dialog.setDefaultSuffix(QString::fromStdString(choice.defaultSuffix));
    if (choice.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(QString::fromStdString(choice.initial));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    const bool accepted =
        hooks_.runDialog ? hooks_.runDialog(dialog) : dialog.exec() == QDialog::Accepted;
    // An accepted dialog without a selected file is treated like a cancelled one, so front() below
    // has an element.
    if (!accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    choice.chosenFilter = dialog.selectedNameFilter().toStdString();
    return dialog.selectedFiles().front().toStdString();
}

void LogbookWindows::Inform(const std::string& text) {
    if (hooks_.inform) {
        hooks_.inform(text);
        return;
    }
    QMessageBox::information(&frame_, QStringLiteral("Varkona"), QString::fromStdString(text));
}

void LogbookWindows::SetBands(const std::vector<std::string>& names, int position) {
    bar_->SetBands(names, position);
}

void LogbookWindows::Search() {
    Search(qso_->call);
}

void LogbookWindows::Search(const std::string& initial) {
    // One search window at a time: a request is ignored while this object's window exists or while
    // CLogBrowser counts any window as open.
    if (!browser_.isNull() || CLogBrowser::OpenCount() > 0) {
        return;
    }
    CLogBrowser* window = CLogBrowser::Search(log_, QString::fromStdString(initial), &frame_);
    // No window came back from the search, so there is nothing to size, connect or track.
    if (window == nullptr) {
        return;
    }
    browser_ = window;
    if (hooks_.browserSize) {
        // The hook may also answer that no size is known; the window then keeps its own.
        if (const auto size = hooks_.browserSize()) {
            window->resize(size->first, size->second);
        }
    }
    connect(window, &CLogBrowser::Closing, this, [this](QSize size) {
        if (hooks_.keepBrowserSize) {
            hooks_.keepBrowserSize(size.width(), size.height());
        }
    });
    // Passes a record from the search window on to the publishing hook, in the form
    // MirrorForLoggedQso gives it.
    window->SetEditingHook([this](const QsoRecord& record) {
        if (hooks_.publishLoggedQso) {
            hooks_.publishLoggedQso(MirrorForLoggedQso(record));
        }
    });
    bar_->TrackSearchWindow(window);
    // The states are refreshed once the window is gone as well as right after it opens, so the
    // search action follows the bar's button in both cases.
    connect(window, &QObject::destroyed, this, [this] { RefreshState(); });
    RefreshState();
}

CLogBrowser* LogbookWindows::SearchWindow() const {
    return browser_.data();
}

// Brings the bar, the SAVE button and the actions in line with the contact and the queue. The bar
// goes first because search_ copies the enabled state of the bar's search button at the end.
void LogbookWindows::RefreshState() {
    bar_->RefreshState();
    // saves_ is null until the constructor has built it and again once the destructor has reset
    // it; both count as nothing waiting.
    const bool waiting = saves_ && saves_->Pending() > 0;
    bar_->SaveButton()->setText(waiting ? tr("saving...") : tr("SAVE"));
    bar_->SaveButton()->setToolTip(
        waiting ? tr("The log is in use by another program; the saved contact is written to "
                     "it as soon as it is free")
                : tr("Save QSO data (Alt-A)"));
    save_->setEnabled(qso_->CanSave());
    clear_->setEnabled(qso_->CanClear());
    search_->setEnabled(bar_->SearchButton()->isEnabled());
}

ModemMode LogbookWindows::CurrentMode() const {
    // Without a hook the mode is BPSK31. The two getters below fall back in the same way, to 0.0
    // kHz and a precision of 1.
    return hooks_.mode ? hooks_.mode() : ModemMode::Bpsk31;
}

double LogbookWindows::BandStartKilohertz() const {
    return hooks_.bandStartKilohertz ? hooks_.bandStartKilohertz() : 0.0;
}

int LogbookWindows::LogPrecision() const {
    return hooks_.logPrecision ? hooks_.logPrecision() : 1;
}

void LogbookWindows::NotifyQsoItems() {
    if (bar_ != nullptr) {
        RefreshState();
    }
    // The restart copy is renewed on each notification, so it follows the contact as it is edited.
    // It is written before the hook tells the rest of the program.
    KeepUnsaved();
    if (hooks_.notifyQsoItems) {
        hooks_.notifyQsoItems();
    }
}

void LogbookWindows::NotifyQsoCommand() {
    if (hooks_.notifyQsoCommand) {
        hooks_.notifyQsoCommand();
    }
}

// Hands the record to the queue and passes on the outcome. Saved and failed are final and left to
// the caller to report. A queued record has no result yet; that arrives later through
// CollectSaves.
QsoHost::SaveOutcome LogbookWindows::SaveRecord(const std::filesystem::path& log, QsoRecord& record,
                                                std::string* error) {
    (void)log;  // the queue's, the same path
    switch (saves_->Save(record, error)) {
        case QsoSaveQueue::Outcome::kSaved:
            return SaveOutcome::kSaved;
        case QsoSaveQueue::Outcome::kFailed:
            return SaveOutcome::kFailed;
        case QsoSaveQueue::Outcome::kQueued:
            break;
    }
    if (bar_ != nullptr) {
        // Makes the SAVE button read "saving..." as soon as the record is waiting.
        RefreshState();
    }
    return SaveOutcome::kQueued;
}

// Reports the results of queued saves. It must run on the window's thread since it changes the
// contact and opens message boxes; the queue's callback posts it there, and FinishSaves calls it
// directly.
void LogbookWindows::CollectSaves() {
    for (const QsoSaveQueue::Done& done : saves_->TakeDone()) {
        if (done.ok) {
            QsoSaved(done.record);
            continue;
        }
        std::string text = "QSO data not saved.\n" + done.error;
        // A failed contact goes back into the bar if the bar can take it, and the warning then
        // gives just the error. Otherwise the text also says where the contact is kept.
        if (!qso_->TakeBackFailedSave(done.record)) {
            // The bar holds the next contact: this one waits for the next start.
            saves_->KeepForNextStart(done.record);
            text += "\nThe contact with " + done.record.call + " is kept in " +
                    saves_->PendingPath().string() + " and tried again at the next start.";
        }
        Warn(text);
    }
    if (bar_ != nullptr) {
        RefreshState();
    }
}

void LogbookWindows::QsoSaved(const QsoRecord& record) {
    if (hooks_.qsoSaved) {
        hooks_.qsoSaved(record);
    }
}

void LogbookWindows::ShowQsoInBar() {
    if (bar_ != nullptr) {
        bar_->ShowQso();
        RefreshState();
    }
}

void LogbookWindows::FocusTransmitPane() {
    if (hooks_.focusTransmitPane) {
        hooks_.focusTransmitPane();
    }
}

void LogbookWindows::FocusMainWindow() {
    // The window is activated before the pane gets the focus, because keyboard focus takes effect
    // in the active window.
    frame_.activateWindow();
    FocusTransmitPane();
}

void LogbookWindows::Warn(const std::string& text) {
    if (hooks_.warn) {
        hooks_.warn(text);
        return;
    }
    QMessageBox::warning(&frame_, QStringLiteral("Varkona"), QString::fromStdString(text));
}

// `question` selects the icon and does not change the answer. Escape or closing the box counts as
// Cancel and returns false.
bool LogbookWindows::AskOkCancel(const std::string& text, bool question) {
    if (hooks_.askOkCancel) {
        return hooks_.askOkCancel(text, question);
    }
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Warning,
                    QStringLiteral("Varkona"), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, &frame_);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace varkona
