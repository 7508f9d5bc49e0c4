#pragma once
// The folding panel below a parameter row that binds the parameter to a MIDI control: "Learn"
// makes the engine wait for the next MIDI message, which becomes the binding; the panel then shows
// the control and channel ("CC 7 · Ch 1") and offers to remove it.
//
// States: idle (no binding), listening (the engine waits for a message), bound. Hiding or deleting
// a listening panel ends the engine's learning once. The owning row hands fresh records over with
// updateFromRecord and starts learning when it opens the panel with startListeningOnOpen.
//
// Threads: GUI thread only; midiLearned arrives as the bridge's queued signal.
#include <QString>
#include <QWidget>

class EngineBridge;
class QLabel;
class QToolButton;

class MidiPanel : public QWidget {
public:
    // Reads the parameter's binding from the bridge's assignment list.
    MidiPanel(EngineBridge& bridge, const QString& paramId, QWidget* parent = nullptr);
    // With the binding as a parameter record carries it.
    MidiPanel(EngineBridge& bridge, const QString& paramId, bool hasMidi, const QString& midiDescriptor,
              QWidget* parent = nullptr);
    ~MidiPanel() override;

    // The row opened the panel: an unbound, idle panel starts listening.
    void startListeningOnOpen();
    // A fresh record of the parameter: a changed binding is taken over, and a bound one ends listening.
    void updateFromRecord(bool hasMidi, const QString& midiDescriptor);
    void updateStatus();

    // "CC <control> · Ch <channel>" from a descriptor of five fields or more; else the text itself.
    static QString bindingText(const QString& descriptor);

    const QString paramId;
    bool isLearning() const { return learning; }
    bool isBound() const { return bound; }
    const QString& bindingDescriptor() const { return descriptor; }

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void actionClicked();
    void onLearned(const QString& learnedParamId, const QString& learnedDescriptor);

    EngineBridge& bridge;
    QLabel* statusLabel = nullptr;
    QToolButton* actionButton = nullptr;
    bool learning = false;
    bool bound = false;
    QString descriptor;
};
