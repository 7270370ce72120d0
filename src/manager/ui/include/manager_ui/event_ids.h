#pragma once
// Window, control and command identifiers of the manager shell, and the
// progress event type of its dialogs.

#include <wx/event.h>

namespace JOX::Ids {

// Commands of the main frame.
inline constexpr int ConfigPage = 6000;
inline constexpr int FirmwareUpgrade = 6001;
inline constexpr int SettingsPage = 6003;
inline constexpr int Manager = 6004;
inline constexpr int ControllerPage = 6005;
inline constexpr int PluginSelector = 6006;
inline constexpr int Support = 6007;
inline constexpr int Install = 6008;
inline constexpr int BackFromConfig = 6010;
inline constexpr int ConfigCancel = 6011;
inline constexpr int ConfigApply = 6012;
inline constexpr int BackFromSettings = 6018;
inline constexpr int BackFromController = 6050;
// Firmware upgrade dialog.
inline constexpr int UpgradeStart = 6013;
inline constexpr int UpgradeStartRepeated = 6014;
inline constexpr int UpgradeQuit = 6015;
inline constexpr int UpgradeDone = 6016;
inline constexpr int UpgradeDialog = 6201;
// Logging dialog.
inline constexpr int LoggingDone = 6024;
// Configuration page controls forwarded by the frame.
inline constexpr int DhcpSwitch = 6067;
inline constexpr int CommunicationMode = 6068;
inline constexpr int NetworkFieldA = 6098;
inline constexpr int NetworkFieldB = 6099;
inline constexpr int NetworkFieldC = 6100;
inline constexpr int FactoryCheckBox = 6102;
// Progress events.
inline constexpr int ProgressLog = 6085;
inline constexpr int ProgressStepMain = 6086;
inline constexpr int ProgressMainRange = 6087;
inline constexpr int ProgressMainValue = 6088;
inline constexpr int ProgressMainText = 6089;
inline constexpr int ProgressStepPartial = 6090;
inline constexpr int ProgressPartialRange = 6091;
inline constexpr int ProgressPartialValue = 6092;
inline constexpr int ProgressPartialText = 6093;
inline constexpr int ProgressFinished = 6094;
// Timers and windows.
inline constexpr int FrameTimer = 6106;
inline constexpr int SettingsPageWindow = 6199;
// Software update dialog.
inline constexpr int SoftwareUpgradeDialog = 6208;
inline constexpr int SoftwareStart = 6209;
inline constexpr int SoftwareCancel = 6210;
inline constexpr int SoftwareQuit = 6211;
// The value meaning "no unit".
inline constexpr unsigned NoUnit = 65530;

} // namespace JOX::Ids

/// Command events of the progress monitor (ids 6085 to 6094).
wxDECLARE_EVENT(wxEVT_JOX_PROGRESS, wxCommandEvent);
