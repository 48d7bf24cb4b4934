// Client paths into virtual paths: absolute, "/"-separated, resolved against
// the session's current directory. Pure text work; the disk is never consulted.
#pragma once
#include <string>

namespace tessor::ftp {

class TFTPServerContext;
enum class TFTPPathProcessing;

std::string UnifySeparators(const std::string& path, TFTPPathProcessing mode);
std::string NormalizeJoin(const std::string& base, const std::string& path);
std::string ResolveClientPath(TFTPServerContext& session, const std::string& path);
std::string StripTrailingSeparator(const std::string& path, TFTPPathProcessing mode);
std::string ParentDirToken(TFTPServerContext& session);
std::string CollapseDoubledSeparators(const std::string& path);

}  // namespace tessor::ftp
