#pragma once

#include <QString>

// One process at a time works on a user's data in a program folder: the process signed in as
// the user, which alone settles what an interrupted run left and alone may have a restore put in
// place under the database. The lock is an advisory lock on the user's lock file (UserLockFile),
// which the system drops when the process ends in any way, a kill included. Locks of one process
// on one file are shared within it, so a short job of the signed-in process finds its own lock
// held.
class UserLock final
{
public:
    enum class State
    {
        Held,
        HeldElsewhere, // another process holds it
        Unavailable,   // the lock file cannot be opened or locked (a folder that cannot be written)
    };

    // Tries once and never waits.
    UserLock(const QString& folder, const QString& user);
    // The lock of the user whose database the file "<folder>/<user>.mdb" is.
    static UserLock ofDatabase(const QString& databasePath);
    ~UserLock();
    UserLock(const UserLock&) = delete;
    UserLock& operator=(const UserLock&) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }

    // The sign-in's lock, kept until the next sign-in, signOut() or the end of the process.
    // A sign-in that is not held keeps no lock at all.
    static State signIn(const QString& folder, const QString& user);
    static void signOut();

private:
    State m_state = State::Unavailable;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};
