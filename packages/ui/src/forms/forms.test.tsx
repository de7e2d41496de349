import { fireEvent, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { renderWithI18n } from "../testUtils";
import { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
import { CheckGroup, RadioGroup, SearchField, SelectField, SwitchRow } from "./fields";

const formats = [
  { value: "vst3", label: "VST3" },
  { value: "au", label: "AU" },
  { value: "clap", label: "CLAP" },
];

describe("CheckGroup", () => {
  it.each([false, true])("adds a value at the end and removes a present one (chips %s)", (chips) => {
    function Formats() {
      const [values, setValues] = useState(["vst3"]);
      return (
        <>
          <CheckGroup legend="Formati" options={formats} values={values} onChange={setValues} chips={chips} />
          <output>{values.join(",")}</output>
        </>
      );
    }
    renderWithI18n(<Formats />);
    fireEvent.click(screen.getByRole("checkbox", { name: "CLAP" }));
    expect(screen.getByRole("status").textContent).toBe("vst3,clap");
    fireEvent.click(screen.getByRole("checkbox", { name: "VST3" }));
    expect(screen.getByRole("status").textContent).toBe("clap");
    expect(screen.getByRole("group", { name: "Formati" })).toBeTruthy();
  });
});

describe("SearchField", () => {
  it("shows the clear button only with text, and clearing reports the empty text once", () => {
    const onChange = vi.fn();
    const { rerender } = renderWithI18n(<SearchField label="Cerca" value="" onChange={onChange} />);
    expect(screen.queryByRole("button", { name: "Cancella la ricerca" })).toBeNull();
    fireEvent.change(screen.getByRole("searchbox", { name: "Cerca" }), { target: { value: "faro" } });
    expect(onChange).toHaveBeenLastCalledWith("faro");
    rerender(<SearchField label="Cerca" value="faro" onChange={onChange} />);
    onChange.mockClear();
    fireEvent.click(screen.getByRole("button", { name: "Cancella la ricerca" }));
    expect(onChange.mock.calls).toEqual([[""]]);
  });
});

describe("SwitchRow", () => {
  it("reports the opposite state on click, and ignores clicks while disabled", () => {
    const onChange = vi.fn();
    const { rerender } = renderWithI18n(<SwitchRow label="Avvio automatico" hint="All'accesso" checked={false} onChange={onChange} />);
    const control = screen.getByRole("switch", { name: "Avvio automatico" });
    expect(control.getAttribute("aria-checked")).toBe("false");
    expect(document.getElementById(control.getAttribute("aria-describedby")!)!.textContent).toBe("All'accesso");
    fireEvent.click(control);
    expect(onChange).toHaveBeenCalledWith(true);
    onChange.mockClear();
    rerender(<SwitchRow label="Avvio automatico" checked onChange={onChange} disabled />);
    fireEvent.click(screen.getByRole("switch", { name: "Avvio automatico" }));
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe("SelectField and RadioGroup", () => {
  it("tie hints and errors to the control and report the chosen value", () => {
    const onChange = vi.fn();
    renderWithI18n(
      <SelectField id="channel" label="Canale" value="stable" hint="Quali versioni" error="Non valido" onChange={onChange} options={[
        { value: "stable", label: "Stable" },
        { value: "beta", label: "Beta" },
      ]} />,
    );
    const select = screen.getByRole("combobox", { name: "Canale" });
    expect(select.getAttribute("aria-describedby")).toBe("channel-hint channel-error");
    expect(select.getAttribute("aria-invalid")).toBe("true");
    fireEvent.change(select, { target: { value: "beta" } });
    expect(onChange).toHaveBeenCalledWith("beta");
  });

  it("describes each radio by its own hint", () => {
    const onChange = vi.fn();
    renderWithI18n(
      <RadioGroup legend="Cartella" name="folder" value="user" onChange={onChange} options={[
        { value: "user", label: "Utente", hint: "Solo per te" },
        { value: "system", label: "Sistema", disabled: true },
      ]} />,
    );
    const user = screen.getByRole<HTMLInputElement>("radio", { name: "Utente" });
    expect(user.checked).toBe(true);
    expect(document.getElementById(user.getAttribute("aria-describedby")!)!.textContent).toBe("Solo per te");
    expect(user.getAttribute("aria-describedby")).toMatch(/-0-hint$/);
    expect(screen.getByRole<HTMLInputElement>("radio", { name: "Sistema" }).disabled).toBe(true);
  });
});

describe("ConfirmDialog", () => {
  function Harness(props: Partial<ConfirmDialogProps>) {
    return (
      <ConfirmDialog open title="Disinstallare Faro EQ?" confirmLabel="Disinstalla" onConfirm={() => {}} onCancel={() => {}} {...props}>
        Il plugin verrà rimosso.
      </ConfirmDialog>
    );
  }
  const dialog = () => document.querySelector("dialog")!;
  const confirm = () => screen.getByRole<HTMLButtonElement>("button", { name: "Disinstalla", hidden: true });
  const typed = () => screen.getByLabelText<HTMLInputElement>("Per confermare scrivi esattamente: PRODUCTION");

  it("allows confirming only once the exact text is typed, blanks around it trimmed", () => {
    const onConfirm = vi.fn();
    renderWithI18n(<Harness tone="danger" requireText="PRODUCTION" onConfirm={onConfirm} />);
    expect(dialog().open).toBe(true);
    expect(document.activeElement).toBe(typed());
    fireEvent.change(typed(), { target: { value: "production" } });
    expect(confirm().disabled).toBe(true);
    fireEvent.submit(dialog().querySelector("form")!);
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(typed(), { target: { value: " PRODUCTION " } });
    expect(confirm().disabled).toBe(false);
    fireEvent.submit(dialog().querySelector("form")!);
    expect(onConfirm).toHaveBeenCalledOnce();
  });

  it("ignores Escape and Enter while busy and cancels on Escape otherwise", () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    const { rerender } = renderWithI18n(<Harness busy onConfirm={onConfirm} onCancel={onCancel} />);
    const escape = () => fireEvent(dialog(), new Event("cancel", { cancelable: true }));
    escape();
    fireEvent.submit(dialog().querySelector("form")!);
    expect(dialog().open).toBe(true);
    expect(onCancel).not.toHaveBeenCalled();
    expect(onConfirm).not.toHaveBeenCalled();
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Annulla", hidden: true }).disabled).toBe(true);
    rerender(<Harness onConfirm={onConfirm} onCancel={onCancel} />);
    escape();
    expect(onCancel).toHaveBeenCalledOnce();
    expect(dialog().open).toBe(true);
  });

  it("focuses the cancel button of a danger dialog and clears the typed text when it opens again", () => {
    const { rerender } = renderWithI18n(<Harness tone="danger" />);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Annulla", hidden: true }));
    rerender(<Harness tone="danger" requireText="PRODUCTION" />);
    fireEvent.change(typed(), { target: { value: "PROD" } });
    rerender(<Harness tone="danger" requireText="PRODUCTION" open={false} />);
    expect(dialog().open).toBe(false);
    rerender(<Harness tone="danger" requireText="PRODUCTION" />);
    expect(typed().value).toBe("");
    expect(dialog().getAttribute("aria-describedby")).toMatch(/-body$/);
  });
});
