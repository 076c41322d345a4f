/*
 * Conditions token features on the style and reads durations and two curves from them. encode
 * comes first; durations reads its result per token, and curves takes the same encoding after the
 * caller has repeated it per frame. The methods only read the weights loaded by the constructor.
 */
#include "kokoro/ProsodyPredictor.h"

namespace kokoro {

ProsodyPredictor::ProsodyPredictor(Weights& w, const Config& c) {
    const int64_t H = c.hiddenDim, S = c.styleDim;
    const std::string p = "predictor.";
    // The weight names number LSTMs and norms in one list: layer 1 is lstms.2 and lstms.3.
    for (int64_t i = 0; i < c.nLayer; ++i) {
        std::string lstm = p + "text_encoder.lstms." + std::to_string(2 * i);
        std::string norm = p + "text_encoder.lstms." + std::to_string(2 * i + 1);
        encoderLstms_.emplace_back(w, lstm, H + S, H / 2);
        encoderNorms_.push_back({Linear(w, norm + ".fc", S, 2 * H), H});
    }
    lstm_ = BiLstm(w, p + "lstm", H + S, H / 2);
    durationProj_ = Linear(w, p + "duration_proj.linear_layer", H, c.maxDur);
    shared_ = BiLstm(w, p + "shared", H + S, H / 2);
    // Both branches have the same layout and differ only in name; the pointers let one loop fill
    // both members.
    for (auto [name, blocks] : {std::pair{"F0.", &f0_}, std::pair{"N.", &n_}}) {
        blocks->emplace_back(w, p + name + "0", H, H, S, false);
        blocks->emplace_back(w, p + name + "1", H, H / 2, S, true);
        blocks->emplace_back(w, p + name + "2", H / 2, H / 2, S, false);
    }
    f0Proj_ = Conv1d(w, p + "F0_proj", H / 2, 1, 1, {.weightNorm = false});
    nProj_ = Conv1d(w, p + "N_proj", H / 2, 1, 1, {.weightNorm = false});
}

// Layer norm over the channels of each time step of [1, T, C], scaled and shifted by the style.
torch::Tensor ProsodyPredictor::AdaLayerNorm::operator()(const torch::Tensor& x, const torch::Tensor& style) const {
    // The first half of the projection is gamma, the second beta; each becomes [1, 1, C] and
    // broadcasts over the time steps.
    torch::Tensor h = fc(style).view({style.size(0), 2 * channels, 1});
    torch::Tensor gamma = h.narrow(1, 0, channels).transpose(1, -1);
    torch::Tensor beta = h.narrow(1, channels, channels).transpose(1, -1);
    // With gamma and beta at 0 this is the plain layer norm.
    return (1 + gamma) * torch::layer_norm(x, {channels}, {}, {}, 1e-5) + beta;
}

torch::Tensor ProsodyPredictor::encode(const torch::Tensor& dEn, const torch::Tensor& style) const {
    const int64_t T = dEn.size(2);
    torch::Tensor s = style.unsqueeze(1).expand({style.size(0), T, style.size(1)});  // [1, T, style]
    torch::Tensor x = torch::cat({dEn.transpose(1, 2), s}, -1);                      // [1, T, hidden + style]
    for (size_t i = 0; i < encoderLstms_.size(); ++i) {
        x = encoderNorms_[i](encoderLstms_[i](x), style);
        // The norm leaves only hidden channels, so the style is appended again for the next LSTM,
        // and after the last layer for lstm_ and shared_: 512 + 128 = 640.
        x = torch::cat({x, s}, -1);
    }
    return x;
}

torch::Tensor ProsodyPredictor::durations(const torch::Tensor& d, double speed) const {
    // Each sigmoid lies between 0 and 1, so a token's sum is at most maxDur. A sum of 6.4 at speed
    // 2 gives 3.2. speed must not be 0.
    return torch::sigmoid(durationProj_(lstm_(d))).sum(-1).squeeze(0) / speed;
}

std::pair<torch::Tensor, torch::Tensor> ProsodyPredictor::curves(const torch::Tensor& en,
                                                                 const torch::Tensor& style) const {
    // The LSTM takes time before channels, the blocks channels before time.
    torch::Tensor x = shared_(en.transpose(-1, -2)).transpose(-1, -2);
    auto branch = [&](const std::vector<AdainResBlk1d>& blocks, const Conv1d& proj) {
        torch::Tensor y = x;
        for (const auto& block : blocks) y = block(y, style);
        return proj(y).squeeze(1);
    };
    return {branch(f0_, f0Proj_), branch(n_, nProj_)};
}

}  // namespace kokoro
