// The host's early-result handler (setEarlyResultHandler) and its hand-over
// inside a request.
#pragma once

class ZORVSEHybrid;

// Lets the engine's next segmentation offer its early result to the host's
// handler, when the host has set one; otherwise offers nothing. For as long
// as it lives.
class EarlyResultOffer {
  public:
    explicit EarlyResultOffer(ZORVSEHybrid& engine);
    ~EarlyResultOffer();
    EarlyResultOffer(const EarlyResultOffer&) = delete;
    EarlyResultOffer& operator=(const EarlyResultOffer&) = delete;

  private:
    ZORVSEHybrid& engine_;
};
