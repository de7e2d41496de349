export function nativeCommandNames(): string[];
