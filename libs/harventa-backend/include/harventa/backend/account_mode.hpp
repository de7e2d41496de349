#pragma once

namespace harventa::backend {

// demo: the data set's account signs in locally; unavailable: nobody can sign
// in; cloud: the account store decides the session, the owned library what
// the account owns.
enum class AccountMode { demo, unavailable, cloud };

}  // namespace harventa::backend
