#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <string>

class QLabel;

namespace varkona {

class SoundDevice;
class SoundEngine;

// The strip over the waterfall while there is no audio: what is wrong (the last sound error)
// and a button to the sound card dialog.
class SoundProblemStrip : public QFrame {
    Q_OBJECT
public:
    SoundProblemStrip(QWidget* parent, std::function<void()> openSoundCard);

    // An error shown while capture is off: the strip's reason from now on.
    void NoteProblem(const QString& text);
    const QString& Problem() const { return problem_; }
    // Shown while there is no audio, with the reason's first line.
    void Refresh(bool noAudio);

private:
    QLabel* text_ = nullptr;
    QString problem_;
};

// The sound card message with its detail: which input failed and why, or for a recording given
// in place of the card, the file error. `engineText` is what the sound engine said.
std::string DescribeCaptureFailure(const std::string& engineText, SoundEngine& sound,
                                   SoundDevice& device);

}  // namespace varkona
