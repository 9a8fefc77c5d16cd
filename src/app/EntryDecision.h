#pragma once
#include <QByteArray>
#include <QString>

struct UserAccount;

// Whether the application runs, or hands over to the launcher of the bundle around it.
namespace EntryDecision {
// True for a non-empty ASCII first argument (the launcher passes one ending in "*imwarxbvxq*").
bool runsNormally(int argc, const char* const* argv);
// The outer bundle: the application's own bundle path less its last three components.
QString outerBundleOf(const QString& innerBundle);
// Asks the outer bundle's launcher to start; true when it started.
bool DOVarRunLoader(const QString& innerBundle);
// Copies the user's display cookie (~/.Xauthority) into dir (root's private folder) as "Xauthority",
// read with the user's rights: the file is the user's to say, so a link there reaches nothing the
// user could not read. The copy's path, or empty when there is none to copy.
QByteArray copyDisplayCookie(const UserAccount& user, const QByteArray& dir);
}  // namespace EntryDecision
