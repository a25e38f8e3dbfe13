#include "FormDesign.h"

namespace quorvel::win32 {

namespace {

using K = ControlKind;

constexpr ControlDesign kDesign[] = {
    // Tab order: as designed, then the measurement's controls.
    {btnStart, K::button, 16, 16, 75, 25, L"Start"},
    {btnStop, K::button, 97, 16, 75, 25, L"Stop"},
    {lstAsioDevices, K::listBox, 16, 120, 241, 241, L"ASIO devices"},
    {btnAsioPanel, K::button, 192, 16, 121, 25, L"ASIO panel control"},
    {lstAsioInputs, K::listBox, 263, 120, 242, 241, L"Inputs"},
    {lstAsioOutputs, K::listBox, 510, 120, 243, 241, L"Outputs"},
    {reLog, K::log, 16, 367, 740, 186, L"Event log"},
    {cbInputAsMono, K::checkBox, 352, 77, 121, 17, L"Input as Mono"},
    {pbLevelLeft, K::progressBar, 29, 56, 213, 15, L"Left level"},
    {pbLevelRight, K::progressBar, 29, 74, 213, 15, L"Right level"},
    // The measurement's column, right of the latency figures, clear of
    // every control of the design.
    {btnMeasure, K::button, 684, 16, 72, 25, L"Measure"},
    {btnSweep, K::button, 684, 45, 72, 25, L"Sweep..."},
    // Beside the devices' caption, over the list it fills again.
    {btnRefresh, K::button, 182, 95, 75, 23, L"Refresh"},
    {btnQuality, K::button, 684, 74, 72, 25, L"Quality..."},
    // No focus.
    {shBass, K::lamp, 352, 16, 17, 17, L"Bass"},
    {Label1, K::label, 376, 18, 0, 0, L"Bass"},
    {shBassAsio, K::lamp, 352, 35, 17, 17, L"Bass ASIO"},
    {Label2, K::label, 376, 37, 0, 0, L"Bass ASIO"},
    {shBassAsioStarted, K::lamp, 352, 54, 17, 17, L"Bass ASIO Started"},
    {Label3, K::label, 376, 56, 0, 0, L"Bass ASIO Started"},
    {Label7, K::label, 520, 18, 0, 0, L"Input latency : "},
    {lblLatencyInput, K::valueLabel, 608, 18, 73, 15, L"0 ms"},
    {Label8, K::label, 520, 37, 0, 0, L"Output latency : "},
    {lblLatencyOutput, K::valueLabel, 608, 37, 73, 15, L"0 ms"},
    {Label10, K::label, 520, 56, 0, 0, L"Total latency : "},
    {lblLatencyTotal, K::valueLabel, 608, 56, 73, 15, L"0 ms"},
    {Label9, K::label, 520, 75, 0, 0, L"Buffer size :"},
    {lblBufSize, K::valueLabel, 608, 75, 73, 15, L"0 ms"},
    // Under the latency figures, clear of the Outputs caption; wide enough
    // for its size beside the figure.
    {Label13, K::label, 576, 101, 0, 0, L"Measured :"},
    {lblMeasured, K::valueLabel, 633, 101, 120, 15, L"0 ms"},
    {Label11, K::label, 16, 56, 0, 0, L"L"},
    {Label12, K::label, 16, 75, 0, 0, L"R"},
    {lblLevelLeft, K::valueLabel, 248, 56, 65, 15, L"0", true},
    {lblLevelRight, K::valueLabel, 248, 74, 65, 15, L"0", true},
    {Label4, K::label, 16, 101, 0, 0, L"ASIO devices"},
    {Label5, K::label, 263, 101, 0, 0, L"Inputs"},
    {Label6, K::label, 510, 101, 0, 0, L"Outputs"},
    // Below the log, in its bottom margin: outside the designed controls.
    {lblWaiting, K::status, 16, 555, 740, 15, L""},
};

}  // namespace

std::span<const ControlDesign> formDesign() { return kDesign; }

int tabStopCount() { return 14; }

}  // namespace quorvel::win32
