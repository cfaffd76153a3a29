/*
 * Shows one of the two macro sets on a row of buttons and reports clicks as signals, leaving it to
 * the receiver to run or edit the macro. The set shown depends on the Ctrl key, followed through
 * an application-wide event filter, and on the "^" toggle; a change of either ends in Refresh,
 * which rewrites the buttons. The macros are read through a reference, so the set must outlive the
 * bar, and whoever changes it must call Refresh.
 */
#include "macros/ui/CMacroBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace varkona {

CMacroBar::CMacroBar(const MacroSet& set, QWidget* parent)
    : QToolBar(tr("Control Bar"), parent), set_(set) {
    setObjectName(QStringLiteral("ControlBar"));
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    for (int key = 1; key <= MacroSet::kKeys; ++key) {
        // Adds a gap before keys 5 and 9.
        if (key > 1 && (key - 1) % 4 == 0) {
            layout->addSpacing(10);
        }
        auto* b = new QPushButton(row);
        // Clicking a button leaves the keyboard focus where it was, so typing can go on in the
        // text window.
        b->setFocusPolicy(Qt::NoFocus);
        // Makes a right click arrive as customContextMenuRequested, which is used to edit the
        // macro.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The key is fixed per button, but the mode is asked at the moment of the click, so the
        // signal matches the set then shown.
        connect(b, &QPushButton::clicked, this, [this, key] { emit runMacro(CtrlMode(), key); });
        connect(b, &QWidget::customContextMenuRequested, this,
                [this, key] { emit editMacro(CtrlMode(), key); });
        layout->addWidget(b, 1);
        buttons_[static_cast<std::size_t>(key - 1)] = b;
    }
    layout->addSpacing(10);
    toggle_ = new QPushButton(QStringLiteral("^"), row);
    toggle_->setCheckable(true);
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setToolTip(tr("Ctrl..."));
    toggle_->setMaximumWidth(toggle_->fontMetrics().horizontalAdvance(QStringLiteral("^^^^")));
    connect(toggle_, &QPushButton::toggled, this, [this] { Refresh(); });
    layout->addWidget(toggle_);
    addWidget(row);
    // The filter is installed on the application because Ctrl may be pressed while some other
    // widget has the focus. It comes after the buttons and the toggle exist, as eventFilter can
    // call Refresh, which uses them.
    qApp->installEventFilter(this);
    Refresh();
}

CMacroBar::~CMacroBar() {
    qApp->removeEventFilter(this);
}

void CMacroBar::SetShowKeys(bool show) {
    showKeys_ = show;
    Refresh();
}

bool CMacroBar::CtrlMode() const {
    // An exclusive or: with the toggle down, holding Ctrl gives the plain F set for as long as it
    // is held.
    return ctrlDown_ != toggle_->isChecked();
}

void CMacroBar::Refresh() {
    const bool ctrl = CtrlMode();
    for (int key = 1; key <= MacroSet::kKeys; ++key) {
        QPushButton* b = button(key);
        // A single '&' in a label is shown, not taken as a mnemonic.
        const std::string& label = set_.Label(ctrl, key);
        b->setText(showKeys_ ? QString::fromStdString(MacroButtonText(ctrl, key, label))
                             : QString::fromStdString(label).replace('&', QStringLiteral("&&")));
        b->setToolTip(ctrl ? tr("User macro (Ctrl-F%1). Right-click to edit.").arg(key)
                           : tr("User macro (F%1). Right-click to edit.").arg(key));
    }
}

bool CMacroBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationStateChange) {
        // A Ctrl key released in another program is not seen here.
        const bool down = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        if (down != ctrlDown_) {
            ctrlDown_ = down;
            Refresh();
        }
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control) {
            const bool down = event->type() == QEvent::KeyPress;
            // Auto-repeat, and one key event passing through several objects, bring the same state
            // again; only a real change rewrites the buttons.
            if (down != ctrlDown_) {
                ctrlDown_ = down;
                Refresh();
            }
        }
    }
    // The key events are only watched here and still reach their own targets.
    return QToolBar::eventFilter(watched, event);
}

}  // namespace varkona
