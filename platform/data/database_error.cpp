/*
 * Stores the message twice: as what() for std::exception handlers and as Message().
 */
#include "platform/data/database_error.h"

#include <utility>

EDatabaseError::EDatabaseError(std::string className, std::string message, std::string publicText)
    : std::runtime_error(message),
      className_(std::move(className)),
      message_(std::move(message)),
      publicText_(std::move(publicText)) {}
