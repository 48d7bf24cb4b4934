// Every text the service writes to its event log, in one place. Pieces are
// joined with the user name, handle, address or path as the comments show.
#pragma once

namespace tessor::service::msg {

inline constexpr char kServiceStarted[] = "служба запущена";
inline constexpr char kServiceStopped[] = "служба остановлена";
inline constexpr char kConfigLoadFailed[] = "ошибка. не удалось загрузить файл конфигурации";
inline constexpr char kPortBusy[] = "ошибка. возможная причина: порт занят";
inline constexpr char kReloadReceived[] = "Получено сообщение: обновление конфигурации";
inline constexpr char kUnknownControl[] = "Получено неизвестное сообщение с кодом ";   // + code
inline constexpr char kKick[] = "поступила команда kick для: ";                   // + line
inline constexpr char kException[] = "exception:  ";                              // + error text

// Login and logout: U, H and A are the user name, socket handle and client address.
inline constexpr char kLoggedIn[] = "вошел пользователь ";                         // U + kHandle + H + kIP + A
inline constexpr char kLoginRefused[] = "имя пользователя или пароль не опознаны ";  // U + kHandle + H + kIP + A
inline constexpr char kHandle[] = " handle:";
inline constexpr char kIP[] = " IP:";
inline constexpr char kUser[] = "пользователь ";                                  // + U + kHandle + H + ...
inline constexpr char kQuit[] = " вышел";

// File hooks: "пользователь " U " handle:" H, then one of these and the virtual path.
inline constexpr char kChangedDir[] = "  перешел в директорию ";
inline constexpr char kTriesDelete[] = " пытается удалить файл ";
inline constexpr char kDeleted[] = " удалил файл ";              // "пользователь " U + this + P (no handle)
inline constexpr char kDeleteFailed[] = " не смог удалить ";     // "пользователь " U + this + P (no handle)
inline constexpr char kSizeRequested[] = " запросил размер файла ";
inline constexpr char kListRequested[] = " запросил LIST ";
inline constexpr char kMkdFailed[] = "ошибка при создании директории ";   // P + kByUser + " " + U + kHandle + H
inline constexpr char kByUser[] = " пользователем";
inline constexpr char kMkdDone[] = " создал директорию ";
inline constexpr char kTriesRmd[] = " пытается удалить директорию ";
inline constexpr char kRmdDone[] = " удалил директорию ";
inline constexpr char kRmdFailed[] = " не смог директорию ";
inline constexpr char kTriesRetr[] = " пытается скачать с сервера файл ";
inline constexpr char kRetrStarted[] = " начал скачивание файла ";
inline constexpr char kRetrFailed[] = " не смог скачать файл ";
inline constexpr char kRetrInternalError[] = "внутренняя ошибка загрузки файла  ";   // P + kHandle + H
inline constexpr char kTriesStor[] = " пытается закачать на сервер файл ";
inline constexpr char kStorStarted[] = " начал закачку на сервер файла ";
inline constexpr char kStorFailed[] = " не смог закачать на сервер файл ";
inline constexpr char kTriesRename[] = " пытается переименовать файл ";
inline constexpr char kRenameNewName[] = " новое имя: ";
inline constexpr char kRenamed[] = "файл успешно переименован";
inline constexpr char kRenameFailed[] = "ошибка при переименовании файла";
inline constexpr char kMkdError[] = "Unable to create directory";    // the error MKD answers with

// Hooks that only log
inline constexpr char kCombineNotImplemented[] = "OnCombineFiles - не реализовано";
inline constexpr char kCustomListNotImplemented[] = "CustomListDirectory - не реализовано";
inline constexpr char kCustomPathNotImplemented[] = "CustomPathProcess - не реализовано";
inline constexpr char kMlstNotImplemented[] = "SMLST - не реализовано";
inline constexpr char kChgrpNotImplemented[] = "SSiteCHGRP - не реализовано";
inline constexpr char kStatNotImplemented[] = "Stat - не реализовано";

// Upload commit (T: disk paths)
inline constexpr char kOldFileNotDeleted[] = "не удалось удалить старый файл ";   // + T
inline constexpr char kUploaded[] = "загружен файл ";                             // + T
inline constexpr char kTempNotRenamed[] = "не удалось переименовать временный файл ";   // + temp + kToOriginal + target
inline constexpr char kToOriginal[] = " в оригинальный ";
inline constexpr char kTransferBroken[] = "обрыв при передаче файла ";            // + T
inline constexpr char kTempRemoveFailed[] = "внутренняя ошибка при переименовании файла";

}  // namespace tessor::service::msg
