#pragma once

// The host of the Facebook chat service's XMPP server; its users' ids end in "@" and this
// name. Such a user takes messages only while present.
inline constexpr char vesk_facebookChatDomain[] = "chat.facebook.invalid";
