#include "textnorm/itn/es/electronic.h"

#include "textnorm/testing/Golden.h"

namespace electronic = textnorm::itn::es::electronic;
using textnorm::test_support::OptionalGolden;

namespace {

TEST(EsElectronicParse, GoldenTable) {
    const OptionalGolden cases[] = {
        {"juan arroba correo", "juan@correo"},
        {"Juan Arroba Correo", "juan@correo"},
        {"ana punto pérez arroba correo", "ana.pérez@correo"},
        {"ejemplo punto com", std::nullopt},
        {"ejemplo barra fotos barra uno", "ejemplo/fotos/1"},
        {"jota pe ge barra fotos barra uno", "jpg/fotos/1"},
        {"jota pe ge barra fotos", std::nullopt},
        {"uno punto dos punto tres", "1.2.3"},
        {"casa dos puntos ocho barra uno", "casa:8/1"},
        {"pe cu ere arroba equis", "pqr@x"},
        {"i griega arroba equis", "y@x"},
        {"doble ve arroba equis", "w@x"},
        {"be arroba equis", "be@x"},
        {"juan cinco arroba correo", "juan5@correo"},
        {"juan 5 arroba correo", "juan@correo"},
        {"signo de interrogación", std::nullopt},
        {"a arroba b", "a@b"},
        {"arroba", std::nullopt},
        {"juan arroba", std::nullopt},
        {"pagina signo igual dos arroba x", "pagina=2@x"},
        {"a guion b arroba c", "a-b@c"},
    };
    textnorm::test_support::expect_table(electronic::parse, cases);
}

// The words of a sentence around an address keep their spoken form: the user
// name starts after the last sentence word and the host ends before the next.
TEST(EsElectronicParse, SentenceWordsStayOutsideTheAddress) {
    const OptionalGolden cases[] = {
        {"escribe a juan arroba correo punto com", "escribe a juan@correo.com"},
        {"Escribe a Juan arroba correo punto com", "Escribe a juan@correo.com"},
        {"mi correo es ana punto pérez arroba ejemplo punto es",
         "mi correo es ana.pérez@ejemplo.es"},
        {"escribe a juan arroba correo punto com y luego llama",
         "escribe a juan@correo.com y luego llama"},
        {"escribe a juan arroba correo punto com mañana", "escribe a juan@correo.com mañana"},
        {"ejemplo punto es barra ayuda ahora mismo", "ejemplo.es/ayuda ahora mismo"},
        {"juan y ana arroba correo punto com", "juan y ana@correo.com"},
        // A sentence word next to a symbol or after a spelled letter is spelled too.
        {"pe de efe arroba correo punto com", "pdf@correo.com"},
        {"ana arroba de efe punto com", "ana@df.com"},
        {"escribe a arroba correo punto com", "escribe a@correo.com"},
        // No user name or no host left: not an address.
        {"arroba correo punto com", std::nullopt},
        {"escribe a juan arroba", std::nullopt},
    };
    textnorm::test_support::expect_table(electronic::parse, cases);
}

// Without "arroba", a name or path starts with a symbol, a spelled character or
// a word tied to the next by a symbol, and ends before a sentence word.
TEST(EsElectronicParse, DottedNameKeepsTheSentence) {
    const OptionalGolden cases[] = {
        {"visita ejemplo punto com barra fotos", std::nullopt},
        {"ejemplo punto com barra fotos y más", "ejemplo.com/fotos y más"},
        {"barra home barra juan", "/home/juan"},
        {"a uno punto dos punto tres", std::nullopt},
        // The separator count is taken on the address part only.
        {"ejemplo punto com y luego barra", std::nullopt},
        {"compré diez arrobas de trigo", std::nullopt},
    };
    textnorm::test_support::expect_table(electronic::parse, cases);
}

}  // namespace
