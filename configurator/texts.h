// Every text the configurator shows: captions, hints and message texts, in one
// place. Multi-line messages keep their lines separated by LF followed by CR;
// the message boxes turn that pair into one line break when they show it.
#pragma once

namespace tessor::conf::txt {

// Application and plain message boxes
inline constexpr char kAppTitle[] = "TESSOR FTP";
inline constexpr char kTrayHint[] = "TESSOR FTP Service";
// Spelled the same as the service that service_control.h says TServiceControl opens.
inline constexpr char kServiceName[] = "TessorFTP";

// Main window
inline constexpr char kMainCaption[] = "TESSOR FTP - конфигуратор (F1 - помощь)";
inline constexpr char kStateGroup[] = "состояние службы";
inline constexpr char kStateHint[] = "отображает текущее состояние службы";
// Also the text StateView returns for a state outside the seven it knows, so lbState then reads as
// an error rather than as a state.
inline constexpr char kStateUnknown[] = "ошибка";
inline constexpr char kConnects[] = "подключения";
// A hint names the key that triggers the same action, F7 here and F9 on kControlHint; the text
// alone binds no key.
inline constexpr char kConnectsHint[] = "список подключенных пользователей к серверу FTP (F7)";
inline constexpr char kRefresh[] = "обновить";
inline constexpr char kRefreshHint[] = "обновить состояние службы";
inline constexpr char kControlHint[] = "запуск/останов службы (F9)";
inline constexpr char kParamsGroup[] = "параметры";
inline constexpr char kUsersLabel[] = "пользователи";
inline constexpr char kNewUserHint[] = "новый пользователь";
inline constexpr char kDeleteUserHint[] = "удалить пользователя";
inline constexpr char kCustomizeHint[] = "настройки для выделенного пользователя";
inline constexpr char kUsersHint[] = "список пользователей";
// The doubled backslashes are C++ escapes, so the label shows single backslashes around home. The
// spaces after the colon are part of the caption.
inline constexpr char kFolderLabel[] = "папка:   \\home\\";
inline constexpr char kFolderHint[] = "директория пользователя";
inline constexpr char kSend[] = "применить";
inline constexpr char kSendHint[] = "послать уведомление службе об изменениях";
inline constexpr char kSave[] = "сохранить";
inline constexpr char kSaveHint[] = "сохранить изменения";
inline constexpr char kLog[] = "лог  (F3)";
inline constexpr char kLogHint[] = "показать лог событий сервера";
inline constexpr char kClose[] = "выход";
inline constexpr char kCloseHint[] = "завершить работу с программой";

// Service states shown in lbState
inline constexpr char kStateStopped[] = "остановлена";
inline constexpr char kStateStartPending[] = "стартует";
inline constexpr char kStateStopPending[] = "останавливается";
inline constexpr char kStateRunning[] = "выполняется";
// Kept apart from kStateStartPending: StateView shows the continue-pending state with this text
// and the start-pending state with that one.
inline constexpr char kStateContinuePending[] = "запускается";
inline constexpr char kStatePausePending[] = "приостанавливается";
inline constexpr char kStatePaused[] = "приостановлена";

// Popup menu of the user list
inline constexpr char kMenuCustomize[] = "настроить";
inline constexpr char kMenuNew[] = "новый";
inline constexpr char kMenuDelete[] = "удалить";

// Service manager messages
inline constexpr char kManagerFailed[] = "ошибка. команда OpenSCManager не выполнена";
inline constexpr char kServiceOpenFailed[] = "ошибка открытия службы";
inline constexpr char kStatusFailed[] = "ошибка получения состояния";
inline constexpr char kCommandFailed[] = "не удалось послать команду";
inline constexpr char kInstallQuestion[] = "инсталлировать службу? (потребуется перезапуск)";
inline constexpr char kInstallCaption[] = "служба не обнаружена";
inline constexpr char kNoticeReceived[] = "служба получила уведомление";
// Two shown lines: the first says the notice could not be sent, the second asks the user to make
// sure the service is running. kMessageFailed below has the same second line.
inline constexpr char kNoticeFailed[] = "не удалось отправить уведомление.\n\rубедитесь, что служба запущена";
inline constexpr char kMessageFailed[] = "не удалось отправить сообщение.\n\rубедитесь, что служба запущена";

// Accounts
inline constexpr char kDeleteQuestion[] = "будет удален следующий пользователь:\n\r";   // + login
// Caption of the delete confirmation. Its question is kDeleteQuestion with the login appended
// after the LF CR pair, so the login stands on a line of its own.
inline constexpr char kDeleteCaption[] = "удаление пользователя";

// User editor
inline constexpr char kEditorCaption[] = "настройки";
inline constexpr char kLoginLabel[] = "логин";
inline constexpr char kLoginHint[] = "имя пользователя";
inline constexpr char kSetPassword[] = "задать пароль";
inline constexpr char kSetPasswordHint[] = "отметьте чтобы изменить пароль пользователя";
inline constexpr char kPasswordHint[] = "новый пароль пользователя";
inline constexpr char kEditorFolderLabel[] = "папка";
inline constexpr char kEditorFolderHint[] = "имя домашней папки пользователя";
// Plain ASCII, unlike most texts here. The windows read every text through U8, which decodes
// UTF-8, so both kinds show correctly.
inline constexpr char kOk[] = "OK";
inline constexpr char kOkHint[] = "применить изменения";
inline constexpr char kCancel[] = "отмена";
inline constexpr char kCancelHint[] = "отмена внесенных изменений";
// Shown as a warning by the editor's OK handler when the login field is empty. The escaped quotes
// put the field's name in quotation marks.
inline constexpr char kEmptyLogin[] = "не заполнено поле \"логин\"";
inline constexpr char kInputErrorCaption[] = "ошибка ввода";
// The editor appends the folder field's text after the LF CR pair, so the folder name gets a line
// of its own in the question.
inline constexpr char kCreateFolderQuestion[] = "создать папку с именем\n\r";   // + folder
// Caption of the Yes/No/Cancel question. Yes creates the folder and closes the editor, No closes
// it without creating, and Cancel keeps it open.
inline constexpr char kCreateFolderCaption[] = "папка пользователя не существует";

// Exit dialog
inline constexpr char kExitCaption[] = "выход";
inline constexpr char kExitLabel[] = "внесены изменения в конфигурацию";
inline constexpr char kExitReload[] = "перегрузить";
inline constexpr char kExitDiscard[] = "не сохранять";
inline constexpr char kExitDiscardHint[] = "завершить работу без сохранения";
// Same text as kSave in the main window, but a separate constant, so changing one leaves the other
// as it is.
inline constexpr char kExitSave[] = "сохранить";
inline constexpr char kExitCancelHint[] = "продолжить работу с программой";

// Connections dialog
inline constexpr char kConnectionsCaption[] = "подключения...";
inline constexpr char kConnectionsListHint[] = "подключенные пользователи";
inline constexpr char kConnectionsRefreshHint[] = "обновить список подключенных пользователей";
inline constexpr char kDisconnect[] = "отключить";
inline constexpr char kDisconnectHint[] = "отключить пользователя от FTP-сервера";
inline constexpr char kBackHint[] = "возврат в основное окно программы";

}  // namespace tessor::conf::txt
