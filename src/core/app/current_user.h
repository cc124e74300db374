#pragma once

#include <QString>

/** The logged-in user's name as the system gives it (USER, else USERNAME); empty when neither is set. */
QString CurrentUserName();
