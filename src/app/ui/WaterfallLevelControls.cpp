/*
 * Builds a column of one check box and two spin boxes and keeps it in step with the level that the
 * frame logic holds. An operator's change goes to the logic first, and then changed() tells
 * listeners to draw with it. Refresh carries the reference the other way, from the logic to its
 * box, without setting off that box's handler.
 */
#include "app/ui/WaterfallLevelControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "app/MainFrameLogic.h"
#include "spectrum/WaterfallLevel.h"

namespace varkona {

WaterfallLevelControls::WaterfallLevelControls(MainFrameLogic& logic, QWidget* parent)
    : QWidget(parent), logic_(logic) {
    const WaterfallLevel& level = logic_.WaterfallLevels();
    // Each box with its label beside it: the column stays short enough for a
    // low waterfall.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* boxes = new QGridLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setHorizontalSpacing(3);
    boxes->setVerticalSpacing(1);

    auto_ = new QCheckBox(tr("Auto level"), this);
    auto_->setObjectName(QStringLiteral("WaterfallAutoLevel"));
    auto_->setToolTip(tr("The waterfall's level follows the noise floor"));
    auto_->setChecked(level.Automatic());
    column->addWidget(auto_);

    auto addSpin = [&](const QString& label, const char* name, const QString& tip, int lo, int hi) {
        auto* text = new QLabel(label, this);
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(name));
        spin->setRange(lo, hi);
        spin->setSuffix(tr(" dB"));
        spin->setToolTip(tip);
        // With tracking off, typing reports a value only on Enter or when the box loses focus, so
        // half-typed numbers do not change the level.
        spin->setKeyboardTracking(false);
        text->setBuddy(spin);
        text->setToolTip(tip);
        const int row = boxes->rowCount();
        boxes->addWidget(text, row, 0);
        boxes->addWidget(spin, row, 1);
        return spin;
    };
    reference_ = addSpin(tr("&Ref"), "WaterfallRefLevel",
                         tr("The level drawn darkest; set by Auto level while it is on"),
                         WaterfallLevel::kMinReferenceDb, WaterfallLevel::kMaxReferenceDb);
    range_ = addSpin(tr("Ran&ge"), "WaterfallRange",
                     tr("Decibels from the darkest to the brightest colour; less is more contrast"),
                     WaterfallLevel::kMinRangeDb, WaterfallLevel::kMaxRangeDb);
    range_->setValue(level.RangeDb());
    column->addLayout(boxes);
    // All three boxes are filled before the signals are connected, so the starting values are not
    // sent back as edits.
    Refresh();

    connect(auto_, &QCheckBox::toggled, this, [this](bool on) {
        logic_.SetWaterfallAutoLevel(on);
        Refresh();
        emit changed();
    });
    connect(reference_, &QSpinBox::valueChanged, this, [this](int db) {
        // In automatic mode the box only displays the level, so its value must not be stored as
        // the operator's choice.
        if (!logic_.WaterfallLevels().Automatic()) {
            logic_.SetWaterfallReference(db);
            emit changed();
        }
    });
    connect(range_, &QSpinBox::valueChanged, this, [this](int db) {
        logic_.SetWaterfallRange(db);
        Refresh();
        emit changed();
    });
}

void WaterfallLevelControls::Refresh() {
    const WaterfallLevel& level = logic_.WaterfallLevels();
    reference_->setEnabled(!level.Automatic());
    const int shown = static_cast<int>(std::lround(level.ReferenceDb()));
    if (reference_->value() != shown) {
        // Without the blocker the valueChanged handler would run and, in manual mode, store the
        // rounded number: a reference of -93.4 shows as -93 and would then become -93.
        const QSignalBlocker quiet(reference_);
        reference_->setValue(shown);
    }
}

}  // namespace varkona
