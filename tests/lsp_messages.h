// A language server's client's messages, as the server's tests send them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

inline nlohmann::json request(int id, const std::string& method, nlohmann::json params = nlohmann::json::object()) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

inline nlohmann::json notification(const std::string& method, nlohmann::json params = nlohmann::json::object()) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
