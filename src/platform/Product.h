#pragma once

// Facts about Tarnwick itself that more than one place needs.
namespace tarnwick::product {

// The host of Tarnwick's website: the rules of use, terms, privacy policy and feedback pages.
inline constexpr const char *webHost = "tarnwick.app";

} // namespace tarnwick::product
