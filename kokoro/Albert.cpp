/*
 * Embeds token ids, widens them to the hidden size and refines them by applying one transformer
 * layer repeatedly with the same weights. Attention and the feed-forward step each add their input
 * back before normalising, so h stays [1, T, H] from layer to layer. No attention mask is applied:
 * every position sees every other, and the input is one sequence without padding to hide.
 */
#include "kokoro/Albert.h"

namespace kokoro {

Albert::Albert(Weights& w, const Config& c) : heads_(c.albertHeads), layers_(c.albertLayers) {
    const std::string e = "bert.embeddings.";
    const int64_t E = c.albertEmbedding, H = c.albertHidden;
    wordEmbeddings_ = w.take(e + "word_embeddings.weight", {c.nToken, E});
    positionEmbeddings_ = w.take(e + "position_embeddings.weight", {c.albertMaxPositions, E});
    // Row 0 alone is kept: all tokens count as type 0, and the row broadcasts over the positions.
    tokenTypeEmbedding_ = w.take(e + "token_type_embeddings.weight", {2, E})[0];
    embeddingNormWeight_ = w.take(e + "LayerNorm.weight", {E});
    embeddingNormBias_ = w.take(e + "LayerNorm.bias", {E});
    mappingIn_ = Linear(w, "bert.encoder.embedding_hidden_mapping_in", E, H);
    const std::string l = "bert.encoder.albert_layer_groups.0.albert_layers.0.";
    std::vector<torch::Tensor> weights, biases;
    for (const char* name : {"query", "key", "value"}) {
        weights.push_back(w.take(l + "attention." + name + ".weight", {H, H}));
        biases.push_back(w.take(l + "attention." + name + ".bias", {H}));
    }
    // Stacked as [3H, H] in the order query, key, value, which split() relies on to find each by
    // its index.
    queryKeyValue_ = Linear(torch::cat(weights), torch::cat(biases));
    dense_ = Linear(w, l + "attention.dense", H, H);
    attentionNormWeight_ = w.take(l + "attention.LayerNorm.weight", {H});
    attentionNormBias_ = w.take(l + "attention.LayerNorm.bias", {H});
    ffn_ = Linear(w, l + "ffn", H, c.albertIntermediate);
    ffnOutput_ = Linear(w, l + "ffn_output", c.albertIntermediate, H);
    fullNormWeight_ = w.take(l + "full_layer_layer_norm.weight", {H});
    fullNormBias_ = w.take(l + "full_layer_layer_norm.bias", {H});
}

torch::Tensor Albert::layerNorm(const torch::Tensor& x, const torch::Tensor& weight, const torch::Tensor& bias) const {
    return torch::layer_norm(x, {x.size(-1)}, weight, bias, 1e-12);
}

torch::Tensor Albert::operator()(const torch::Tensor& ids) const {
    const int64_t T = ids.size(1);
    torch::Tensor x = torch::embedding(wordEmbeddings_, ids) + tokenTypeEmbedding_;
    // T may not exceed the position table's rows; narrow throws if it does.
    x = x + positionEmbeddings_.narrow(0, 0, T);
    torch::Tensor h = mappingIn_(layerNorm(x, embeddingNormWeight_, embeddingNormBias_));
    // heads_ must divide H, or the view in split() fails. For example, H = 768 with 12 heads gives
    // a head size of 64 and a scale of 8.
    const int64_t H = h.size(-1), headSize = H / heads_;
    const double scale = std::sqrt(double(headSize));
    // The query, key or value (0, 1, 2) of the projections by head: [1, heads, T, headSize].
    auto split = [&](const torch::Tensor& t, int64_t which) {
        // Heads move ahead of time so that matmul treats them as a batch.
        return t.narrow(-1, which * H, H).view({1, T, heads_, headSize}).permute({0, 2, 1, 3});
    };
    // One shared layer applied again and again.
    for (int64_t i = 0; i < layers_; ++i) {
        // One product for the three projections: a step fewer per layer.
        const torch::Tensor projections = queryKeyValue_(h);
        // Scores are [1, heads, T, T], queries by keys; the softmax over the last axis makes each
        // query's weights sum to 1.
        torch::Tensor scores = torch::matmul(split(projections, 0), split(projections, 1).transpose(-1, -2)) / scale;
        torch::Tensor context = torch::matmul(torch::softmax(scores, -1), split(projections, 2));
        // Puts time back before the heads, then joins the heads into vectors of H.
        context = context.transpose(2, 1).flatten(2);
        torch::Tensor a = layerNorm(h + dense_(context), attentionNormWeight_, attentionNormBias_);
        // The tanh form of GELU differs slightly from the exact one, so exchanging them changes
        // the output.
        torch::Tensor f = ffnOutput_(torch::gelu(ffn_(a), "tanh"));
        h = layerNorm(f + a, fullNormWeight_, fullNormBias_);
    }
    return h;
}

}  // namespace kokoro
