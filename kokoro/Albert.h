#pragma once
// ALBERT, the phoneme-level language model: [1, T] token ids to [1, T, hidden]. Internal.
#include "kokoro/Blocks.h"
#include "kokoro/Config.h"

namespace kokoro {

class Albert {
public:
    Albert(Weights& w, const Config& c);
    torch::Tensor operator()(const torch::Tensor& ids) const;

private:
    torch::Tensor layerNorm(const torch::Tensor& x, const torch::Tensor& weight, const torch::Tensor& bias) const;

    int64_t heads_, layers_;
    torch::Tensor wordEmbeddings_, positionEmbeddings_, tokenTypeEmbedding_, embeddingNormWeight_, embeddingNormBias_;
    Linear mappingIn_, dense_, ffn_, ffnOutput_;
    Linear queryKeyValue_;  // the three projections side by side: [T, 3 · hidden]
    torch::Tensor attentionNormWeight_, attentionNormBias_, fullNormWeight_, fullNormBias_;
};

}  // namespace kokoro
