#include "logbook/ui/LogbookWindows.h"

#include <QAction>
#include <QMainWindow>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>

#include "logbook/ui/CLogBar.h"
#include "logbook/ui/CLogBrowser.h"

namespace varkona {

LogbookWindows::LogbookWindows(QMainWindow& frame, std::filesystem::path log, LogbookHooks hooks)
    : QObject(&frame), frame_(frame), log_(std::move(log)), hooks_(std::move(hooks)) {
    qso_ = std::make_unique<CurrentQso>(static_cast<QsoHost&>(*this), log_);

    dock_ = new QToolBar(tr("Log Bar"), &frame);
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
    for (QAction* a : {search_, toggle_, saveAsking, clearAsking}) {
        a->setShortcutContext(Qt::WindowShortcut);
        frame.addAction(a);
    }
    RefreshState();
}

LogbookWindows::~LogbookWindows() = default;

void LogbookWindows::SetBands(const std::vector<std::string>& names, int position) {
    bar_->SetBands(names, position);
}

void LogbookWindows::Search() {
    Search(qso_->call);
}

void LogbookWindows::Search(const std::string& initial) {
    if (!browser_.isNull() || CLogBrowser::OpenCount() > 0) {
        return;
    }
    CLogBrowser* window = CLogBrowser::Search(log_, QString::fromStdString(initial), &frame_);
    if (window == nullptr) {
        return;
    }
    browser_ = window;
    window->SetEditingHook([this](const QsoRecord& record) {
        if (hooks_.publishLoggedQso) {
            hooks_.publishLoggedQso(MirrorForLoggedQso(record));
        }
    });
    bar_->TrackSearchWindow(window);
    connect(window, &QObject::destroyed, this, [this] { RefreshState(); });
    RefreshState();
}

CLogBrowser* LogbookWindows::SearchWindow() const {
    return browser_.data();
}

void LogbookWindows::RefreshState() {
    bar_->RefreshState();
    save_->setEnabled(qso_->CanSave());
    clear_->setEnabled(qso_->CanClear());
    search_->setEnabled(bar_->SearchButton()->isEnabled());
}

int LogbookWindows::ModeNumber() const {
    return hooks_.modeNumber ? hooks_.modeNumber() : 0;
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
    if (hooks_.notifyQsoItems) {
        hooks_.notifyQsoItems();
    }
}

void LogbookWindows::NotifyQsoCommand() {
    if (hooks_.notifyQsoCommand) {
        hooks_.notifyQsoCommand();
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
