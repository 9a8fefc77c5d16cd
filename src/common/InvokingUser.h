#pragma once
#include <QString>
#include <sys/types.h>

// The person the program works for. The application runs as root, but "the user" — home folder,
// Desktop, Library folders, browser profiles, owner of what we create in a home — is the one who
// started it: PKEXEC_UID or SUDO_UID when the privilege tool set one, else the "USERNAME" setting
// written by the launcher when the password database knows it, else the real user.
struct UserAccount {
  QString name;
  QString home;
  uid_t uid = 0;
  gid_t gid = 0;
};

namespace InvokingUser {
UserAccount current();
QString home();
// A path under root's home maps to the same place under the invoking user's home; other paths
// come back unchanged.
QString mapRootHome(const QString& path);
// Hands a file or folder we created inside the user's home to that user (no-op elsewhere).
void giveToUser(const QString& path);
// Tests fix the account instead of looking it up.
void setForTesting(const UserAccount& account);
void clearForTesting();
// Looks a login name up in the password database.
bool lookup(const QString& name, UserAccount* out);
bool lookup(uid_t uid, UserAccount* out);
}  // namespace InvokingUser
