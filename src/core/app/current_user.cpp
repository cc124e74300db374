/*
 * Reads the user's name from USER, falling back to USERNAME.
 */
#include "app/current_user.h"

QString CurrentUserName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = qEnvironmentVariable("USERNAME");
    }
    return user;
}
